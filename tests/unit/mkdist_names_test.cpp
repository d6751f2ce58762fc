// mkdist's checks of what an installer can create on Windows, its code-page
// conversion, its manifest lines and its command lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "manifest.h"
#include "name_rules.h"
#include "target_paths.h"
#include "tool_common.h"

namespace mkdist {
namespace {

// Decodes a UTF-8 literal for the calls that take text; a failed decode is reported against the
// input, and the test goes on with whatever the text holds.
std::u32string U(const std::string& utf8) {
  std::u32string text;
  EXPECT_TRUE(DecodeUtf8(utf8, &text)) << utf8;
  return text;
}

// One name and a piece of what its check must say; page defaults to 1252, so only rows that need
// another code page name one.
struct NameRow {
  const char* name;
  const char* fault;  // a piece of the fault; "" for a sound name
  const char* page = "1252";
};

// The fault of a UTF-8 name in the installer's code page, as build and verify check it.
std::string FaultInPage(const char* utf8, const char* page) {
  // The name is first converted to the page's bytes, and EntryNameFault gets both those bytes and
  // the decoded characters; a row whose conversion fails is reported here, not by the name check.
  std::string bytes, why;
  EXPECT_TRUE(CodePage(page).FromUtf8(utf8, &bytes, &why)) << utf8 << ": " << why;
  return EntryNameFault(bytes, U(utf8));
}

// The passing rows show what is not refused: a leading blank, COM10, and a device name inside a
// longer word. Device names are caught in any case, with an extension and with a blank before the
// dot, and a fault deep in a path quotes the offending part.
TEST(MkdistNames, EntryNameRules) {
  const NameRow rows[] = {
      {"readme.txt", ""},
      {"doc\\r\xC3\xA9sum\xC3\xA9.txt", ""},
      {"lib\\kestownt.dll", ""},
      {" leading blank.txt", ""},
      {"COM10", ""},
      {"console.txt", ""},
      {"a<b", "'<'"},
      {"a>b", "'>'"},
      {"a|b", "'|'"},
      {"a?b", "'?'"},
      {"a*b", "'*'"},
      {"a\"b", "'\"'"},
      {"a:b", "':'"},
      {"a/b", "'/'"},
      {"new\nline", "control character (U+000A)"},
      {"esc\x1b", "control character (U+001B)"},
      {"tab\there", "control character (U+0009)"},
      {"dir\\trailing.", "ending in a dot or a blank"},
      {"trailing ", "ending in a dot or a blank"},
      {"a\\\\b", "an empty part"},
      {"a\\..\\b", "'.' or '..'"},
      {"NUL", "device name"},
      {"doc\\con.txt", "device name"},
      {"Com1", "device name"},
      {"lpt9.log", "device name"},
      {"COM\xC2\xB9", "device name"},
      {"CONIN$", "device name"},
      {"aux .txt", "device name"},
      {"doc\\dir\\a|b\\x", "part 'a|b' is the character '|'"},
      // The installer refuses the superscripts' bytes after COM and LPT in
      // any code page (the running machine's decides what they are), and so
      // does the builder: in 1250 the byte 0xB3 is an l with a stroke.
      {"LPT\xC5\x82.txt", "part 'LPT\xC5\x82.txt' is a device name", "1250"},
      {"COM\xC2\xB4", "", "1252"},  // an acute accent, 0xB4: no digit
  };
  for (const NameRow& row : rows) {
    const std::string fault = FaultInPage(row.name, row.page);
    // An empty fault means the name must pass; otherwise only a piece of the message is matched,
    // so the wording around it may change.
    if (*row.fault == '\0') {
      EXPECT_EQ(fault, "") << row.name;
    } else {
      EXPECT_NE(fault.find(row.fault), std::string::npos) << row.name << ": " << fault;
    }
  }
}

TEST(MkdistNames, Utf8IsStrict) {
  std::u32string out;
  // Each of these malformed strings must make DecodeUtf8 return false.
  for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "a\x80"}) {
    EXPECT_FALSE(DecodeUtf8(bad, &out)) << bad;
  }
  // A four-byte sequence decodes to one code point and encodes back to the same bytes.
  ASSERT_TRUE(DecodeUtf8("\xF0\x9F\x98\x80", &out));
  EXPECT_EQ(out, std::u32string(1, U'\U0001F600'));
  EXPECT_EQ(EncodeUtf8(out), "\xF0\x9F\x98\x80");
}

struct CodePageRow {
  const char* page;
  const char* utf8;
  const char* bytes;  // nullptr: no form there
};

// A page is named by its number, with or without a CP prefix; a character the page lacks, or input
// that is not UTF-8, makes FromUtf8 return false with a reason in why.
TEST(MkdistNames, CodePageConversion) {
  const CodePageRow rows[] = {
      {"1252", "r\xC3\xA9sum\xC3\xA9.txt", "r\xE9sum\xE9.txt"},
      {"1252", "\xE2\x82\xAC", "\x80"},  // the euro sign
      {"1252", "\xE6\x97\xA5", nullptr},  // a CJK character
      {"1252", "\xD0\x9F", nullptr},      // Cyrillic
      {"1251", "\xD0\x9F", "\xCF"},
      {"CP1250", "\xC5\x99", "\xF8"},
      {"1252", "\xC3", nullptr},  // not UTF-8
  };
  for (const CodePageRow& row : rows) {
    const CodePage page(row.page);
    std::string out, why;
    const bool ok = page.FromUtf8(row.utf8, &out, &why);
    EXPECT_EQ(ok, row.bytes != nullptr) << row.page << " " << row.utf8 << ": " << why;
    if (!ok) continue;
    EXPECT_EQ(out, row.bytes);
    // Every converted row goes back through ToUnicode and UTF-8, so the mapping is checked in both
    // directions.
    std::u32string back;
    ASSERT_TRUE(page.ToUnicode(out, &back, &why)) << why;
    EXPECT_EQ(EncodeUtf8(back), row.utf8);
  }
  std::u32string text;
  std::string why;
  // The reverse direction refuses a byte for which ToUnicode has no character, and the reason
  // quotes that byte in hex.
  EXPECT_FALSE(CodePage("1252").ToUnicode("\x81", &text, &why));
  EXPECT_NE(why.find("0x81"), std::string::npos) << why;
  // An unknown page name is refused by the constructor with ToolError, before any conversion.
  EXPECT_THROW(CodePage("no-such-page"), ToolError);
}

// Names added one after another to one set; only the last Add's answer is compared.
struct CollisionRow {
  std::vector<const char*> names;  // added in order, folder 0
  const char* fault;               // of the last one; "" when none
};

// Names clash without regard to case, accented letters included; a file and a folder of one name
// clash in either order, while 'ab' and 'a\b' do not. Two names are kept for the installer's own
// record, but only at the top of folder 0.
TEST(MkdistNames, Collisions) {
  const CollisionRow rows[] = {
      {{"README.txt", "readme.TXT"}, "same name as 'README.txt'"},
      {{"a", "a\\b"}, "needs a folder where 'a' is a file"},
      {{"a\\b", "A"}, "a file where 'a\\b' needs a folder"},
      {{"Doc\\x", "doc\\y"}, ""},
      {{"r\xC3\xA9sum\xC3\xA9", "R\xC3\x89SUM\xC3\x89"}, "same name"},
      {{"a\\b\\c", "A\\B"}, "a file where"},
      {{"ab", "a\\b"}, ""},
      {{"Install.Rec"}, "keeps for its own record"},
      {{"UNINSTALL.exe"}, "keeps for its own record"},
      {{"doc\\uninstall.exe"}, ""},
  };
  for (const CollisionRow& row : rows) {
    EntryCollisions collisions;
    std::string fault;
    // Each Add overwrites fault, so the answers for earlier names are not checked.
    for (const char* name : row.names) fault = collisions.Add(0, U(name), name);
    if (*row.fault == '\0') {
      EXPECT_EQ(fault, "") << row.names.back();
    } else {
      EXPECT_NE(fault.find(row.fault), std::string::npos) << row.names.back() << ": " << fault;
    }
  }
  // Folder numbers are separate name spaces: the same name in two folders, or a reserved name
  // outside folder 0, passes.
  EntryCollisions twoFolders;
  EXPECT_EQ(twoFolders.Add(0, U"a.dll", "a.dll"), "");
  EXPECT_EQ(twoFolders.Add(1, U"A.DLL", "A.DLL"), "");  // different destinations
  EXPECT_EQ(twoFolders.Add(1, U"uninstall.exe", "uninstall.exe"), "");  // reserved in folder 0 only
}

TEST(MkdistNames, TargetPathLimitWithoutDescription) {
  // The built-in folders, and the messages stored distributions are checked with.
  const TargetPathLimits limits;
  // The longest name is 259 minus the default folder and one separator: 33 characters plus 1 give
  // 259 - 34 for folder 0, and the 19 of the system folder plus 1 give 259 - 20.
  const struct {
    int folder;
    size_t longest;  // the longest name that fits
    const char* under;
  } rows[] = {
      {0, 259 - 34, "C:\\Program Files (x86)\\ZAMO\\KESTO"},
      {1, 259 - 20, "C:\\Windows\\system32"},
      {5, 259 - 34, "C:\\Program Files (x86)\\ZAMO\\KESTO"},  // no default: folder 0's
  };
  for (const auto& row : rows) {
    EXPECT_EQ(limits.Fault(row.folder, row.longest), "") << row.folder;
    // One more character makes the path 260, and the message names the folder it was measured
    // under.
    EXPECT_EQ(limits.Fault(row.folder, row.longest + 1), "the installed path would be 260 characters under the default folder " +
                                                             std::string(row.under) + " (the installer's limit is 259)");
  }
}

// One folder of a description, as the product file gives it (texts in the
// code page's bytes).
struct FolderRow {
  uint8_t folder;
  uint8_t root;
  uint8_t base;
  const char* path;
  const char* legacy;
};

// Each folder's assumed length comes from its root and path, following base to its parent: the
// program files root and a 30-character path give 53, jre below it adds 4 for 57, and lib\ext
// below that adds 8 for 65. The profile is measured with a 20-character user name, legacy paths
// count only for special-folder roots, a folder with no root is a full path, and a code-page
// character counts once though its UTF-8 form takes two bytes.
TEST(MkdistNames, TargetPathLimitOfDescribedFolders) {
  const CodePage page("1252");
  const std::vector<FolderRow> product = {
      {0, inst::kRootProgramFiles, 0, "Acme Corporation\\Imaging Tools", "C:\\ACME"},
      {1, inst::kRootFolder, 0, "jre", nullptr},
      {2, inst::kRootFolder, 1, "lib\\ext", nullptr},
      {4, inst::kRootDocuments, 0, "Acme Samples", nullptr},
      {5, inst::kRootAppData, 0, "Acme", nullptr},
      {6, inst::kRootCommonAppData, 0, "Acme", "D:\\A much longer legacy folder of Acme's"},
      {7, inst::kRootSystem, 0, nullptr, "D:\\legacy folders count for special folders only"},
      {8, inst::kRootNone, 0, "D:\\Acme", nullptr},
      {9, inst::kRootProgramFiles, 0, "Caf\xE9", nullptr},  // one character in the code page
      {10, inst::kRootFolder, 11, "loop", nullptr},
      {11, inst::kRootFolder, 10, "loop", nullptr},
  };
  const std::vector<FolderRow> withoutFolder0 = {{1, inst::kRootWindows, 0, "Fonts", nullptr}};
  // A missing folder, and two folders whose bases point at each other, fall back to folder 0's
  // default; with no folder 0 either, a typed folder of 33 characters is assumed.
  const struct {
    const std::vector<FolderRow>* folders;
    int folder;
    size_t longestFolder;  // the folder's assumed length: names of 258 - this fit
    const char* under;     // what the message names
  } rows[] = {
      {&product, 0, 53, "the default folder C:\\Program Files (x86)\\Acme Corporation\\Imaging Tools ("},
      {&product, 1, 57, "the default folder C:\\Program Files (x86)\\Acme Corporation\\Imaging Tools\\jre ("},
      {&product, 2, 65, "Imaging Tools\\jre\\lib\\ext ("},
      {&product, 4, 52, "the default folder C:\\Users\\<20-character user name>\\Documents\\Acme Samples ("},
      {&product, 5, 50, "the default folder C:\\Users\\<20-character user name>\\AppData\\Roaming\\Acme ("},
      {&product, 6, 40, "the default folder D:\\A much longer legacy folder of Acme's ("},
      {&product, 7, 19, "the default folder C:\\Windows\\system32 ("},
      {&product, 8, 7, "the default folder D:\\Acme ("},
      {&product, 9, 27, "the default folder C:\\Program Files (x86)\\Caf\xC3\xA9 ("},
      {&product, 3, 53, "folder 0's default folder C:\\Program Files (x86)\\Acme Corporation\\Imaging Tools, as folder 3 has none"},
      {&product, 10, 53, "as folder 10 has none"},
      {&withoutFolder0, 1, 16, "the default folder C:\\Windows\\Fonts ("},
      {&withoutFolder0, 0, 33, "a typed folder of 33 characters, as folder 0 has no default"},
      {&withoutFolder0, 3, 33, "a typed folder of 33 characters, as neither folder 3 nor folder 0 has a default"},
  };
  for (const auto& row : rows) {
    inst::ProductDescription description{};
    for (const FolderRow& f : *row.folders) {
      // The description is value-initialised, so only the listed folders are set, and the last
      // field stays null in every row.
      description.folders[description.folderCount++] = {f.folder, f.root, f.base, f.path, f.legacy, nullptr};
    }
    const TargetPathLimits limits(description, page);
    // Per the row comment, names of 258 minus the folder's length fit, the 1 being the separator
    // between folder and name.
    const size_t longest = kMaxTargetPath - 1 - row.longestFolder;
    EXPECT_EQ(limits.Fault(row.folder, longest), "") << row.folder;
    const std::string fault = limits.Fault(row.folder, longest + 1);
    EXPECT_NE(fault.find("would be 260 characters under "), std::string::npos) << row.folder << ": " << fault;
    EXPECT_NE(fault.find(row.under), std::string::npos) << row.folder << ": " << fault;
  }
}

TEST(MkdistNames, PrintableEscapesControls) {
  // Newline and tab take their C escapes, ESC becomes \e and DEL a two-digit uppercase hex escape;
  // printable ASCII is kept.
  EXPECT_EQ(Printable("a\nb\x1b[31m\tc\x7f"), "a\\nb\\e[31m\\tc\\x7F");
  // Well-formed UTF-8 passes through, and a lone backslash is not doubled.
  EXPECT_EQ(Printable("r\xC3\xA9sum\xC3\xA9\\x"), "r\xC3\xA9sum\xC3\xA9\\x");
  // Bytes that are not UTF-8, and the two bytes of a C1 control, are each written as a hex escape.
  EXPECT_EQ(Printable("bad\xFF\xC2\x85"), "bad\\xFF\\xC2\\x85");  // not UTF-8; a C1 control
}

struct ManifestRow {
  const char* line;
  const char* name;   // nullptr: the line is a fault
  const char* fault;  // a piece of it
};

// A folder number and a name per line; slashes become backslashes, and '#' starts a comment only
// after blanks, which are trimmed from the name. Quotes keep a leading blank or a ' #' inside the
// name, and only a comment may follow them.
TEST(MkdistManifest, NamesCommentsAndQuotes) {
  const ManifestRow rows[] = {
      {"file 0 doc/readme.txt", "doc\\readme.txt", ""},
      {"file 0 my file.txt   # the manual", "my file.txt", ""},
      {"file 0 a#b.txt", "a#b.txt", ""},
      {"file 0 \"notes #1.txt\"  # quoted", "notes #1.txt", ""},
      {"file 0 \" lead.txt\"", " lead.txt", ""},
      {"file 0 \"open.txt", nullptr, "no closing"},
      {"file 0 \"a.txt\" junk", nullptr, "text after the quoted name"},
      {"file 0 # only a comment", nullptr, "needs a folder number and a name"},
  };
  for (const ManifestRow& row : rows) {
    // Each row is written as a one-line file in the test's temporary folder, read back and then
    // removed, so all rows share one path.
    const std::string path = testing::TempDir() + "/mkdist_manifest.txt";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "%s\n", row.line);
    std::fclose(file);
    if (row.name) {
      const std::vector<ManifestLine> lines = ReadManifest(path);
      ASSERT_EQ(lines.size(), 1u) << row.line;
      EXPECT_EQ(lines[0].name, row.name) << row.line;
    } else {
      // A faulty line must throw ToolError; a normal return is itself a failure, and the fault is
      // matched by a piece of the message.
      try {
        ReadManifest(path);
        ADD_FAILURE() << row.line << ": accepted";
      } catch (const ToolError& error) {
        EXPECT_NE(error.message.find(row.fault), std::string::npos) << row.line << ": " << error.message;
      }
    }
    std::remove(path.c_str());
  }
}

struct ArgsRow {
  std::vector<const char*> argv;
  std::string seen;  // options as "name=value;" in order, then "|" and the operands
};

// Short options take a value attached or as the next argument, long ones after '=' or as the next
// argument; flags cluster with a value-taking option last, options after an operand are still
// parsed, and '--' makes the rest operands.
TEST(MkdistArgs, GetoptForms) {
  const std::vector<OptionSpec> specs = {{"jobs", 'j', true}, {"quiet", 'q', false}, {"folder", 0, true}};
  const ArgsRow rows[] = {
      {{"build", "-j8"}, "jobs=8;|"},
      {{"build", "-j", "8"}, "jobs=8;|"},
      {{"build", "--jobs=3", "--folder=0=app"}, "jobs=3;folder=0=app;|"},
      {{"build", "-qj2", "x", "--folder", "1=dll"}, "quiet;jobs=2;folder=1=dll;|x"},
      {{"build", "--", "-q"}, "|-q"},
  };
  for (const ArgsRow& row : rows) {
    std::vector<char*> argv;
    std::vector<std::string> storage(row.argv.begin(), row.argv.end());
    // ParseArgs takes mutable char pointers, so the literals are copied into strings, and the list
    // ends with nullptr as a real argv does.
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string seen;
    const std::vector<std::string> operands =
        ParseArgs(static_cast<int>(storage.size()), argv.data(), specs, [&](size_t option, const char* value) {
          seen += specs[option].longName;
          if (value) seen += std::string("=") + value;
          seen += ";";
        });
    seen += "|";
    for (const std::string& operand : operands) seen += operand;
    EXPECT_EQ(seen, row.seen);
  }
  // An unknown long or short option, and a value-taking option at the end with no value, throw
  // UsageError.
  for (std::vector<const char*> bad : {std::vector<const char*>{"build", "--nope"}, {"build", "-x"}, {"build", "-j"}}) {
    std::vector<std::string> storage(bad.begin(), bad.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_THROW(ParseArgs(static_cast<int>(storage.size()), argv.data(), specs, [](size_t, const char*) {}),
                 UsageError)
        << bad[1];
  }
}

}  // namespace
}  // namespace mkdist
