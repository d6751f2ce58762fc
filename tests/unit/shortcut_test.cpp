/*
 * Checks how shortcuts are made, found, checked and read. MakeShortcut joins the request's piece
 * lists and picks "Notes.lnk" or the first numbered name it may use. Before replacing an existing
 * shortcut it reads it and compares its working folder or target with the new one.
 * MakeDocumentShortcut chooses the link target from the Windows facts. ReadShortcutExternally runs
 * a reader program that writes its answer to a temporary file. ShortcutMatches compares a link
 * with given prefixes. The fake's links map, keyed by full link path, stands for the disk, and
 * linkReads counts every read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "support/windows_facts.h"
#include "winsvc/shortcut.h"

namespace {

// Every shortcut in these tests lives in this folder.
constexpr char kGroup[] = "C:\\Menu\\Group";

// Frees the returned heap string and keeps a copy. A null result becomes "<null>".
std::string Take(char* text) {
  if (text == nullptr) return "<null>";
  std::string copy(text);
  std::free(text);
  return copy;
}

// Builds the full path of a name inside kGroup, which is the key used in fake.links.
std::string LinkPath(const std::string& name) { return std::string(kGroup) + "\\" + name; }

// Number 1 is the plain name and any other number gets the " (n)" suffix, so 3 gives
// "C:\\Menu\\Group\\Notes (3).lnk".
std::string Numbered(int number) {
  return number == 1 ? LinkPath("Notes.lnk") : LinkPath("Notes (" + std::to_string(number) + ").lnk");
}

// A shortcut with the same target as NotesRequest. Only its working folder decides whether the
// folder check lets it be replaced.
FakeLink Foreign(const std::string& folder) {
  FakeLink link;
  link.target = "NotePad";
  link.workingFolder = folder;
  return link;
}

// The group's "Notes" shortcut, working in folder, as the program group asks.
inst::ShortcutRequest NotesRequest(const char* folder, int check = inst::kCheckFolder) {
  // Zero-initialising leaves the unused slots of each piece list null, and the joins skip null
  // slots. The four linkPath pieces join to "C:\\Menu\\Group\\Notes.lnk". An empty iconFile writes
  // no icon.
  inst::ShortcutRequest request = {};
  request.target[0] = "NotePad";
  request.linkPath[0] = kGroup;
  request.linkPath[1] = "\\";
  request.linkPath[2] = "Notes";
  request.linkPath[3] = ".lnk";
  request.description[0] = "Notes";
  request.workingFolder[0] = folder;
  request.arguments = "NOTES.TXT";
  request.iconFile[0] = "";
  request.check = check;
  return request;
}

// One row of the name search. present lists the shortcuts already on disk, newFolder and check go
// into the request, and expectedReads is how many existing shortcuts MakeShortcut must read.
struct NameSearchCase {
  const char* label;
  std::vector<std::pair<int, std::string>> present;  // number (1: plain name) -> working folder; "!" unreadable
  const char* newFolder;
  int check;
  const char* expectedName;
  int expectedReads;
};

// Lets gtest print a row by its label instead of its bytes.
void PrintTo(const NameSearchCase& c, std::ostream* out) { *out << c.label; }

class NameSearch : public ::testing::TestWithParam<NameSearchCase> {};

// A folder of "!" marks a shortcut the fake cannot read. Every row must succeed.
TEST_P(NameSearch, PicksTheNameAndReplacesOnlyWhatItMay) {
  const NameSearchCase& c = GetParam();
  FakePlatform fake;
  for (const auto& [number, folder] : c.present) {
    FakeLink link = Foreign(folder);
    link.readable = folder != "!";
    fake.links[Numbered(number)] = link;
  }
  char* finalName = nullptr;
  EXPECT_TRUE(inst::MakeShortcut(NotesRequest(c.newFolder, c.check), &finalName));
  EXPECT_EQ(Take(finalName), c.expectedName);
  // The number of reads shows where the search stopped and that names it did not need were never
  // opened.
  EXPECT_EQ(static_cast<int>(fake.linkReads.size()), c.expectedReads);

  // The chosen name now holds the new shortcut, with the new working folder.
  const FakeLink& written = fake.links.at(LinkPath(c.expectedName));
  EXPECT_EQ(written.workingFolder, c.newFolder);
  // Every other shortcut that was there is untouched.
  for (const auto& [number, folder] : c.present) {
    // The replaced shortcut is left out, because its folder has changed.
    if (Numbered(number) == LinkPath(c.expectedName)) continue;
    EXPECT_EQ(fake.links.at(Numbered(number)).workingFolder, folder) << number;
  }
}

// Builds shortcuts 1 to last, all working in the same folder.
std::vector<std::pair<int, std::string>> ForeignRun(int last, const std::string& folder) {
  std::vector<std::pair<int, std::string>> run;
  for (int number = 1; number <= last; ++number) run.push_back({number, folder});
  return run;
}

// An existing shortcut is replaced when its working folder has the same parent as the new one.
// Case and '/' against '\\' do not matter: "C:/Apps/One" and "c:\\apps\\Two" share "C:\\Apps". A
// different or deeper parent moves on to the next number. The search stops at the first free
// number, as in gap_after_foreign, or at the first it may replace, as in own_third. An unreadable
// shortcut is replaced. kNoCheck reads nothing. Check value 7 acts like the folder check. Number
// 99 is used without being read, so 98 and 99 foreign shortcuts both give "Notes (99).lnk" after
// 98 reads.
INSTANTIATE_TEST_SUITE_P(
    Shortcuts, NameSearch,
    ::testing::Values(
        NameSearchCase{"none", {}, "C:\\Apps\\Two", inst::kCheckFolder, "Notes.lnk", 1},
        NameSearchCase{"same_parent", {{1, "C:\\Apps\\One"}}, "c:\\apps\\Two", inst::kCheckFolder, "Notes.lnk", 1},
        NameSearchCase{"slash_parent", {{1, "C:/Apps/One"}}, "c:\\apps\\Two", inst::kCheckFolder, "Notes.lnk", 1},
        NameSearchCase{"other_parent", {{1, "D:\\Other\\One"}}, "C:\\Apps\\Two", inst::kCheckFolder,
                       "Notes (2).lnk", 2},
        NameSearchCase{"longer_parent", {{1, "C:\\Apps\\X\\One"}}, "C:\\Apps\\Two", inst::kCheckFolder,
                       "Notes (2).lnk", 2},
        NameSearchCase{"own_third", {{1, "D:\\A\\B"}, {2, "E:\\A\\B"}, {3, "C:\\Apps\\Old"}}, "C:\\Apps\\Two",
                       inst::kCheckFolder, "Notes (3).lnk", 3},
        NameSearchCase{"gap_after_foreign", {{1, "D:\\A\\B"}, {3, "E:\\A\\B"}}, "C:\\Apps\\Two",
                       inst::kCheckFolder, "Notes (2).lnk", 2},
        NameSearchCase{"unreadable", {{1, "!"}}, "C:\\Apps\\Two", inst::kCheckFolder, "Notes.lnk", 1},
        NameSearchCase{"no_check", {{1, "D:\\Other\\One"}}, "C:\\Apps\\Two", inst::kNoCheck, "Notes.lnk", 0},
        NameSearchCase{"other_check_value", {{1, "D:\\Other\\One"}}, "C:\\Apps\\Two", 7, "Notes (2).lnk", 2},
        // 98 foreign shortcuts: number 99 is taken unread, foreign or not.
        NameSearchCase{"ninety_eight_foreign", ForeignRun(98, "D:\\Other\\One"), "C:\\Apps\\Two",
                       inst::kCheckFolder, "Notes (99).lnk", 98},
        NameSearchCase{"ninety_nine_foreign", ForeignRun(99, "D:\\Other\\One"), "C:\\Apps\\Two",
                       inst::kCheckFolder, "Notes (99).lnk", 98}),
    [](const ::testing::TestParamInfo<NameSearchCase>& row) { return std::string(row.param.label); });

// The existing link's working folder equals the new one, so only the target's folder decides.
// "D:\\Tools" differs from "C:\\Windows", so the name becomes "Notes (2).lnk".
// "d:\\tools\\other.exe" shares "D:\\Tools" case-insensitively, so the first call replaces
// Notes.lnk.
TEST(MakeShortcut, CheckTargetComparesTheTargetsFolder) {
  FakePlatform fake;
  FakeLink foreign = Foreign("C:\\Apps\\Two");
  foreign.target = "D:\\Tools\\viewer.exe";
  fake.links[Numbered(1)] = foreign;
  inst::ShortcutRequest request = NotesRequest("C:\\Apps\\Two", inst::kCheckTarget);
  request.target[0] = "C:\\Windows\\notepad.exe";
  char* finalName = nullptr;
  EXPECT_TRUE(inst::MakeShortcut(request, &finalName));
  EXPECT_EQ(Take(finalName), "Notes (2).lnk");

  request.target[0] = "d:\\tools\\other.exe";
  EXPECT_TRUE(inst::MakeShortcut(request, &finalName));
  EXPECT_EQ(Take(finalName), "Notes.lnk");
}

TEST(MakeShortcut, WritesEveryFieldAndTheIconOnlyWhenNamed) {
  FakePlatform fake;
  inst::ShortcutRequest request = NotesRequest("C:\\Apps");
  request.target[0] = "C:\\Apps";
  request.target[1] = "\\run.exe";
  request.description[1] = " (more)";
  EXPECT_TRUE(inst::MakeShortcut(request, nullptr));
  const FakeLink& plain = fake.links.at(Numbered(1));
  EXPECT_EQ(plain.target, "C:\\Apps\\run.exe");
  EXPECT_EQ(plain.description, "Notes (more)");
  EXPECT_EQ(plain.arguments, "NOTES.TXT");
  EXPECT_FALSE(plain.iconFile.has_value());

  request.arguments = nullptr;
  request.iconFile[0] = "C:\\Apps";
  request.iconFile[1] = "\\run.ico";
  request.iconIndex = 3;
  request.check = inst::kNoCheck;
  EXPECT_TRUE(inst::MakeShortcut(request, nullptr));
  const FakeLink& iconic = fake.links.at(Numbered(1));
  EXPECT_FALSE(iconic.arguments.has_value());
  EXPECT_EQ(iconic.iconFile, "C:\\Apps\\run.ico");
  EXPECT_EQ(iconic.iconIndex, 3);
}

// The fake refuses every write, so MakeShortcut returns false. finalName still names the chosen
// "Notes (2).lnk", and only the foreign link remains.
TEST(MakeShortcut, AFailedWriteStillGivesTheName) {
  FakePlatform fake;
  fake.links[Numbered(1)] = Foreign("D:\\Other\\One");
  fake.refuseLink = [](const std::string&) { return true; };
  char* finalName = nullptr;
  EXPECT_FALSE(inst::MakeShortcut(NotesRequest("C:\\Apps\\Two"), &finalName));
  EXPECT_EQ(Take(finalName), "Notes (2).lnk");
  EXPECT_EQ(fake.links.size(), 1u);
}

// The third allocation fails. MakeShortcut then returns false without ending the process: nothing
// is shown, read or written. finalName is freed either way, and freeing null does nothing.
TEST(MakeShortcut, NoMemoryForThePiecesFailsWithoutEnding) {
  FakePlatform fake;
  fake.allocationsLeft = 2;  // target and link path join; the working folder does not
  char* finalName = nullptr;
  EXPECT_FALSE(inst::MakeShortcut(NotesRequest("C:\\Apps\\Two"), &finalName));
  EXPECT_TRUE(fake.links.empty());
  EXPECT_TRUE(fake.linkReads.empty());
  EXPECT_TRUE(fake.shown.empty());
  std::free(finalName);
}

// Without the link entries in the table, CreateShortcut returns a negative value, MakeShortcut
// fails and ReadShortcutTarget gives null.
TEST(MakeShortcut, ABackendWithoutLinksWritesNothing) {
  FakePlatform fake;
  fake.table.WriteShellLink = nullptr;
  fake.table.ReadShellLink = nullptr;
  EXPECT_LT(inst::CreateShortcut("a", "b.lnk", "c", "d", nullptr, nullptr, 0), 0);
  EXPECT_FALSE(inst::MakeShortcut(NotesRequest("C:\\Apps"), nullptr));
  EXPECT_EQ(Take(inst::ReadShortcutTarget("b.lnk")), "<null>");
}

// One Windows setup for MakeDocumentShortcut and the target and arguments it should store.
struct DocumentCase {
  const char* label;
  inst::WindowsFacts facts;
  const char* target;
  const char* arguments;
};

void PrintTo(const DocumentCase& c, std::ostream* out) { *out << c.label; }

class DocumentShortcut : public ::testing::TestWithParam<DocumentCase> {};

// The document path is the folder joined with the relative path, "C:\\KESTO" plus
// "\\doc\\KESTO.HTM". The working folder is always the given folder.
TEST_P(DocumentShortcut, TargetsTheDocumentOnTheNtLineOnly) {
  FakePlatform fake;
  fake.windowsFacts = GetParam().facts;
  char* finalName = nullptr;
  inst::ShortcutRequest request = NotesRequest("C:\\KESTO");
  EXPECT_TRUE(inst::MakeDocumentShortcut("KESTO.HTM", "C:\\KESTO", "\\doc\\KESTO.HTM", request, &finalName));
  EXPECT_EQ(Take(finalName), "Notes.lnk");
  const FakeLink& link = fake.links.at(Numbered(1));
  EXPECT_EQ(link.target, GetParam().target);
  EXPECT_EQ(link.arguments, GetParam().arguments);
  EXPECT_EQ(link.workingFolder, "C:\\KESTO");
}

// NT-line x86 and x64 systems, from NT4 to Windows 10, link straight to the document with empty
// arguments. Windows 98, ARM64 and default facts link to "Start" and pass the document name as the
// argument.
INSTANTIATE_TEST_SUITE_P(
    Shortcuts, DocumentShortcut,
    ::testing::Values(
        DocumentCase{"win10_x64", Facts(inst::kPlatformNt, 10, 0, 19045, inst::kProcessorX64),
                     "C:\\KESTO\\doc\\KESTO.HTM", ""},
        DocumentCase{"nt4", Facts(inst::kPlatformNt, 4, 0, 1381, inst::kProcessorX86), "C:\\KESTO\\doc\\KESTO.HTM",
                     ""},
        DocumentCase{"xp", Facts(inst::kPlatformNt, 5, 1, 2600, inst::kProcessorX86), "C:\\KESTO\\doc\\KESTO.HTM",
                     ""},
        DocumentCase{"win98", Facts(inst::kPlatformWin9x, 4, 10, 2222, inst::kProcessorX86), "Start", "KESTO.HTM"},
        DocumentCase{"arm64", Facts(inst::kPlatformNt, 10, 0, 22000, inst::kProcessorArm64), "Start", "KESTO.HTM"},
        DocumentCase{"unknown", inst::WindowsFacts{}, "Start", "KESTO.HTM"}),
    [](const ::testing::TestParamInfo<DocumentCase>& row) { return std::string(row.param.label); });

// The answer-file path is the last quoted text of the reader's command line.
std::string AnswerPathOf(const std::string& commandLine) {
  // Finds the last quote, then the quote before it, and returns the text between them. For a line
  // ending in "\"X:\\t\\a\"" the result is "X:\\t\\a".
  const size_t close = commandLine.rfind('"');
  const size_t open = commandLine.rfind('"', close - 1);
  return commandLine.substr(open + 1, close - open - 1);
}

// The fake reader writes the answer into the file named by the command line and reports success.
// The real command line quotes the reader, the link and the answer file, with ShellLinkRunPath
// between them.
TEST(ReadShortcutExternally, RunsTheReaderAndTakesItsAnswer) {
  FakePlatform fake;
  TempDir temp;
  fake.tempFolder = temp.path().string();
  std::string answerFile;
  std::string program;
  std::string answer = "C:\\Windows\\notepad.exe";
  fake.runProgram = [&](const std::string& run, const std::string& commandLine) {
    program = run;
    answerFile = AnswerPathOf(commandLine);
    std::FILE* file = std::fopen(answerFile.c_str(), "wb");
    std::fputs(answer.c_str(), file);
    std::fclose(file);
    return true;
  };
  EXPECT_EQ(Take(inst::ReadShortcutExternally("C:\\Menu\\Notes.lnk", "C:\\Tools\\reader.exe", inst::kAskTarget)),
            "C:\\Windows\\notepad.exe");
  EXPECT_EQ(program, "C:\\Tools\\reader.exe");
  ASSERT_EQ(fake.commandLines.size(), 1u);
  EXPECT_EQ(fake.commandLines[0],
            "\"C:\\Tools\\reader.exe\" \"C:\\Menu\\Notes.lnk\" ShellLinkRunPath \"" + answerFile + "\"");
  // The answer file lies in the fake's temporary folder, and its path contains "/ish".
  EXPECT_NE(answerFile.find("/ish"), std::string::npos);
  // The answer file is deleted once it has been read.
  EXPECT_FALSE(std::filesystem::exists(answerFile));

  // A line end is part of the answer; an empty answer is none.
  answer = "C:\\Apps\r\nmore";
  // The bytes "\r\n" come back as "\n", and the text after them is dropped.
  EXPECT_EQ(Take(inst::ReadShortcutExternally("C:\\Menu\\Notes.lnk", "C:\\Tools\\reader.exe",
                                              inst::kAskWorkingFolder)),
            "C:\\Apps\n");
  // A 300-character answer is cut to 259 characters.
  answer = std::string(300, 'a');
  EXPECT_EQ(Take(inst::ReadShortcutExternally("C:\\Menu\\Notes.lnk", "C:\\Tools\\reader.exe", inst::kAskTarget)),
            std::string(259, 'a'));
  answer = "";
  EXPECT_EQ(Take(inst::ReadShortcutExternally("C:\\Menu\\Notes.lnk", "C:\\Tools\\reader.exe", inst::kAskTarget)),
            "<null>");
  // Every run, including the one with the empty answer, removed its answer file.
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

// runProgram is not set, so the reader does not start. The command line is still tried once, the
// result is null and no answer file is left behind.
TEST(ReadShortcutExternally, AReaderThatDoesNotStartLeavesNoFile) {
  FakePlatform fake;
  TempDir temp;
  fake.tempFolder = temp.path().string();
  EXPECT_EQ(Take(inst::ReadShortcutExternally("C:\\Menu\\Notes.lnk", "C:\\Tools\\reader.exe", inst::kAskTarget)),
            "<null>");
  EXPECT_EQ(fake.commandLines.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

// A bare name, a relative path and a drive-relative "C:reader.exe" are refused, and so is a quote
// in the reader or the link path. None of them reaches a command line.
TEST(ReadShortcutExternally, RefusesReadersByRelativePathAndTextsThatBreakTheQuotes) {
  FakePlatform fake;
  TempDir temp;
  fake.tempFolder = temp.path().string();
  fake.runProgram = [](const std::string&, const std::string&) { return true; };
  const char* const refused[][2] = {
      {"reader.exe", "C:\\Menu\\Notes.lnk"},
      {"tools\\reader.exe", "C:\\Menu\\Notes.lnk"},
      {"C:reader.exe", "C:\\Menu\\Notes.lnk"},
      {"C:\\Tools\\reader.exe\" -evil \"", "C:\\Menu\\Notes.lnk"},
      {"C:\\Tools\\reader.exe", "C:\\Menu\\Notes.lnk\" x \""},
  };
  for (const auto& row : refused) {
    EXPECT_EQ(Take(inst::ReadShortcutExternally(row[1], row[0], inst::kAskTarget)), "<null>") << row[0];
  }
  EXPECT_TRUE(fake.commandLines.empty());
}

// The result is 1 when both the link's target and its folder begin with the given texts,
// case-insensitively. A match must end at a backslash or at the end of the path, and texts shorter
// than 4 characters never match. A missing link gives -1, and no memory gives -2.
TEST(ShortcutMatches, ComparesFolderAndTargetByTheirBeginnings) {
  FakePlatform fake;
  FakeLink link;
  link.target = "C:\\KESTO\\bin\\viewer.exe";
  link.workingFolder = "C:\\KESTO\\bin";
  fake.links["C:\\link.lnk"] = link;
  struct Row {
    const char* target;
    const char* folder;
    int expected;
  };
  const Row rows[] = {
      {"c:\\kesto\\bin\\viewer.exe", "C:\\KESTO\\bin", 1},
      {"C:\\KESTO", "C:\\KESTO", 1},  // continues with a backslash
      {"C:\\KES", "C:\\KESTO", 0},    // continues inside a name
      {"C:\\", "C:\\", 0},            // shorter than 4 characters
      {"C:\\KESTO\\bin\\viewer.exe", "D:\\KESTO", 0},
  };
  for (const Row& row : rows) {
    // Each list ends with a null pointer.
    const char* target[2] = {row.target, nullptr};
    const char* folder[2] = {row.folder, nullptr};
    EXPECT_EQ(inst::ShortcutMatches("C:\\link.lnk", target, folder, false, nullptr), row.expected) << row.target;
  }
  const char* target[2] = {"C:\\KESTO", nullptr};
  EXPECT_EQ(inst::ShortcutMatches("C:\\missing.lnk", target, target, false, nullptr), -1);
  fake.allocationsLeft = 0;
  EXPECT_EQ(inst::ShortcutMatches("C:\\link.lnk", target, target, false, nullptr), -2);
}

}  // namespace
