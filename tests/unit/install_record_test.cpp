// The install record on real files in a temporary folder: the bytes on disk
// (CR LF line ends), appends, both halves of the merge, and lines that end
// without a line feed or do not fit the read buffer.
#include "engine/install_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/install_state.h"
#include "engine/rollback.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

using inst::g_install;

// Returns nullopt when the file cannot be opened, so tests can tell a missing file from an empty
// one; binary mode keeps the CR LF bytes exactly as written.
std::optional<std::string> ReadFileBytes(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);
  return bytes;
}

// A failing ASSERT here returns only from this helper, not from the calling test.
void WriteFileBytes(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

class InstallRecordTest : public ::testing::Test {
 protected:
  // Each test's temporary folder becomes the first destination folder, which holds install.ini;
  // TearDown empties the folder name so later tests do not see a stale path.
  void SetUp() override {
    folder_ = temp_.path().string();
    std::snprintf(g_install.DestFolders[0], sizeof g_install.DestFolders[0], "%s", folder_.c_str());
  }
  void TearDown() override { g_install.DestFolders[0][0] = '\0'; }

  std::string Record() const { return folder_ + "/install.ini"; }
  std::string Temp() const { return folder_ + "/install.ini.tmp"; }
  void Put(const std::string& path, const std::optional<std::string>& bytes) {
    if (bytes) WriteFileBytes(path, *bytes);
  }

  // Lines of a file as ReadLines gives them (strip off), with their item
  // boundaries kept.
  std::vector<std::string> ItemsOf(const std::string& path, bool strip = false) {
    std::vector<std::string> items;
    inst::PlatformFile* file = inst::Sys().OpenRead(path.c_str());
    EXPECT_NE(file, nullptr) << path;
    if (!file) return items;
    inst::TextStream stream;
    inst::OpenTextStream(&stream, file);
    inst::LineList* list = inst::ReadLines(&stream, strip);
    inst::Sys().Close(file);
    // Items must carry positions 0, 1, 2 in list order.
    int32_t position = 0;
    for (inst::LineList* item = list; item; item = item->next) {
      EXPECT_EQ(item->position, position++);
      items.push_back(item->text);
    }
    inst::FreeLines(list);
    return items;
  }

  FakePlatform fake_;
  TempDir temp_;
  std::string folder_;
};

// One merging extraction: what stood in the folder before, what the extraction
// wrote as install.ini between the two halves, and what the merge leaves.
struct MergeCase {
  const char* name;
  std::optional<std::string> recordBefore;  // install.ini before the first half
  std::optional<std::string> tempBefore;    // install.ini.tmp left by an earlier run
  std::optional<std::string> extracted;     // install.ini written by the extraction
  std::string recordAfter;                  // install.ini after the second half
};

// kLong2000 is longer than one read item, and kPrefix1023 exactly fills one item, as
// ReadLinesCutsLongLinesAtTheBuffer shows.
const std::string kLong2000(2000, 'x');
const std::string kPrefix1023(1023, 'p');

// In the merge, the extracted lines come first and older lines follow unless the same line is
// already present. Lines compare whole and with letter case, even across read items. A bare LF is
// written as CR LF, and an unfinished last line stays unfinished only when nothing follows it.
const MergeCase kMergeCases[] = {
    {"NothingAnywhere", std::nullopt, std::nullopt, std::nullopt, ""},
    {"RepeatedLinesOfTheOldRecordGo", "a=1\r\nb=2\r\na=1\r\n", std::nullopt, std::nullopt, "a=1\r\nb=2\r\n"},
    {"ExtractedLinesComeFirst", "a=1\r\nb=2\r\n", std::nullopt, "b=2\r\nc=3\r\n", "b=2\r\nc=3\r\na=1\r\n"},
    {"LetterCaseCounts", "A=1\r\na=1\r\n", std::nullopt, std::nullopt, "A=1\r\na=1\r\n"},
    {"OldUnfinishedLastLineStaysAsItWas", "a=1\r\nb=2", std::nullopt, std::nullopt, "a=1\r\nb=2"},
    {"NewUnfinishedLastLineIsEndedBeforeOlderLines", "a=1\r\n", std::nullopt, "b=2", "b=2\r\na=1\r\n"},
    {"NewUnfinishedLineEqualToAnOlderOneStandsOnce", "a=1\r\nb=2\r\n", std::nullopt, "b=2", "b=2\r\na=1\r\n"},
    {"NewUnfinishedLastLineWithNothingOlderStays", std::nullopt, std::nullopt, "b=2", "b=2"},
    {"LeftoverTempIsFoldedIn", "b=2\r\n", "z=9\r\n", std::nullopt, "z=9\r\nb=2\r\n"},
    {"LeftoverTempWithUnfinishedLineIsEndedFirst", "b=2\r\n", "z=9", std::nullopt, "z=9\r\nb=2\r\n"},
    {"LeftoverTempWithUnfinishedLineAndNoRecordStays", std::nullopt, "z=9", std::nullopt, "z=9"},
    {"LongLineUnchanged", "a=" + kLong2000 + "\r\nb=2\r\n", std::nullopt, std::nullopt,
     "a=" + kLong2000 + "\r\nb=2\r\n"},
    {"RepeatedLongLineGoesWhole", "a=" + kLong2000 + "\r\n", std::nullopt, "a=" + kLong2000 + "\r\n",
     "a=" + kLong2000 + "\r\n"},
    {"LongLinesSharingTheirFirstItemBothStay", kPrefix1023 + "old\r\n", std::nullopt, kPrefix1023 + "new\r\n",
     kPrefix1023 + "new\r\n" + kPrefix1023 + "old\r\n"},
    {"LongLineWhoseTailEqualsAnEarlierLineStaysWhole", kPrefix1023 + "tail=1\r\nz=9\r\n", std::nullopt,
     "tail=1\r\n", "tail=1\r\n" + kPrefix1023 + "tail=1\r\nz=9\r\n"},
    {"CrLfAcrossTheReadBuffer", std::string(511, 'k') + "\r\nb=2\r\n", std::nullopt, std::nullopt,
     std::string(511, 'k') + "\r\nb=2\r\n"},
    {"BareLineFeedsBecomeCrLf", "a=1\nb=2\n", std::nullopt, std::nullopt, "a=1\r\nb=2\r\n"},
    {"LoneCarriageReturnIsText", "a=1\rb\r\n", std::nullopt, std::nullopt, "a=1\rb\r\n"},
};

// Makes gtest print each case's name in failure messages instead of its raw bytes.
void PrintTo(const MergeCase& c, std::ostream* out) { *out << c.name; }

class InstallRecordMergeTest : public InstallRecordTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(InstallRecordMergeTest, LeavesTheExpectedRecord) {
  const MergeCase& c = GetParam();
  Put(Record(), c.recordBefore);
  Put(Temp(), c.tempBefore);

  // BeginJournal comes first so both merge halves log their file changes; CommitJournal then drops
  // the saved copies, which the folder check below relies on.
  inst::BeginJournal();
  inst::MergeInstallRecordBefore();
  EXPECT_FALSE(ReadFileBytes(Record())) << "the record waits in install.ini.tmp during the extraction";
  EXPECT_TRUE(ReadFileBytes(Temp()));
  // The extraction's own install.ini is written between the halves; with nullopt, none is written.
  Put(Record(), c.extracted);
  inst::MergeInstallRecordAfter();
  inst::CommitJournal();

  EXPECT_EQ(ReadFileBytes(Record()), c.recordAfter);
  // The saved copies went with the finished run.
  for (const auto& file : std::filesystem::directory_iterator(folder_)) {
    EXPECT_EQ(file.path().filename(), "install.ini");
  }
}

// Test names come from each case's name field, so those must be unique identifiers made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, InstallRecordMergeTest, ::testing::ValuesIn(kMergeCases),
                         [](const ::testing::TestParamInfo<MergeCase>& param) { return param.param.name; });

// The merge's changes are the extraction's: a rollback after either half
// leaves both files as they were.
TEST_F(InstallRecordTest, FirstHalfMovesTheRecordBehindTheTempUntilARollBack) {
  // Runs once with a rollback after the first half only and once after both halves. Each time, the
  // original record and the leftover temp with its unfinished line come back byte for byte, and no
  // third file remains.
  for (bool bothHalves : {false, true}) {
    WriteFileBytes(Record(), "b=2\r\n");
    WriteFileBytes(Temp(), "a=1");
    inst::BeginJournal();
    inst::MergeInstallRecordBefore();
    EXPECT_FALSE(ReadFileBytes(Record()));
    EXPECT_EQ(ReadFileBytes(Temp()), "a=1\r\nb=2\r\n");
    if (bothHalves) {
      inst::MergeInstallRecordAfter();
      EXPECT_EQ(ReadFileBytes(Record()), "a=1\r\nb=2\r\n");
      EXPECT_FALSE(ReadFileBytes(Temp()));
    }
    inst::RollBack();
    EXPECT_EQ(ReadFileBytes(Record()), "b=2\r\n");
    EXPECT_EQ(ReadFileBytes(Temp()), "a=1");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()), 2);
  }
}

TEST_F(InstallRecordTest, FailedFinalWriteKeepsTheOlderLinesInTheTemp) {
  WriteFileBytes(Record(), "a=1\r\n");
  inst::BeginJournal();
  inst::MergeInstallRecordBefore();
  // A directory named install.ini makes the second half's write fail; the merged older lines then
  // stay in install.ini.tmp, even after CommitJournal.
  ASSERT_EQ(mkdir(Record().c_str(), 0755), 0);  // install.ini cannot be opened for writing
  inst::MergeInstallRecordAfter();
  inst::CommitJournal();
  EXPECT_EQ(ReadFileBytes(Temp()), "a=1\r\n");
}

TEST_F(InstallRecordTest, MissingFolderWritesNothing) {
  std::string missing = folder_ + "/not-there";
  // With DestFolders[0] naming a folder that does not exist, neither appending nor merging creates
  // it.
  std::snprintf(g_install.DestFolders[0], sizeof g_install.DestFolders[0], "%s", missing.c_str());
  inst::AppendInstallRecord("desktop.program.group", "DRAV Imaging");
  inst::MergeInstallRecordBefore();
  inst::MergeInstallRecordAfter();
  struct stat info;
  EXPECT_NE(stat(missing.c_str(), &info), 0);
}

struct AppendCase {
  const char* name;
  std::optional<std::string> before;
  std::string after;
};

// Appending neither drops repeated lines nor rewrites the file. An unfinished last line gets CR LF
// first, while a line already ended by a bare LF is left as it is and the new line follows it.
const AppendCase kAppendCases[] = {
    {"MissingRecordIsCreated", std::nullopt, "desktop.program.group=DRAV Imaging\r\n"},
    {"EmptyRecord", "", "desktop.program.group=DRAV Imaging\r\n"},
    {"AddedAtTheEnd", "a=1\r\n", "a=1\r\ndesktop.program.group=DRAV Imaging\r\n"},
    {"RepeatedLineIsAddedAgain", "desktop.program.group=DRAV Imaging\r\n",
     "desktop.program.group=DRAV Imaging\r\ndesktop.program.group=DRAV Imaging\r\n"},
    {"UnfinishedLastLineIsEndedFirst", "a=1", "a=1\r\ndesktop.program.group=DRAV Imaging\r\n"},
    {"BareLineFeedEndsALine", "a=1\n", "a=1\ndesktop.program.group=DRAV Imaging\r\n"},
};

void PrintTo(const AppendCase& c, std::ostream* out) { *out << c.name; }

class InstallRecordAppendTest : public InstallRecordTest, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(InstallRecordAppendTest, AddsOneLine) {
  Put(Record(), GetParam().before);
  inst::AppendInstallRecord("desktop.program.group", "DRAV Imaging");
  EXPECT_EQ(ReadFileBytes(Record()), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallRecordAppendTest, ::testing::ValuesIn(kAppendCases),
                         [](const ::testing::TestParamInfo<AppendCase>& param) { return param.param.name; });

TEST_F(InstallRecordTest, ReadLinesCutsLongLinesAtTheBuffer) {
  // The 2000-character line splits into 1023 characters, then the other 977 with the line end. The
  // 1023-character line fills an item, so its line end comes as an item of its own. The last line,
  // with no line end, stays as it is.
  WriteFileBytes(Record(), kLong2000 + "\r\n" + kPrefix1023 + "\r\nlast");
  EXPECT_EQ(ItemsOf(Record()),
            (std::vector<std::string>{std::string(1023, 'x'), std::string(977, 'x') + "\n", kPrefix1023, "\n",
                                      "last"}));
  // Each kept line end reads as a single \n; strip removes it and leaves an empty string rather
  // than dropping the item.
  EXPECT_EQ(ItemsOf(Record(), true),
            (std::vector<std::string>{std::string(1023, 'x'), std::string(977, 'x'), kPrefix1023, "", "last"}));
}

TEST_F(InstallRecordTest, EmptyFileGivesNoList) {
  WriteFileBytes(Record(), "");
  EXPECT_TRUE(ItemsOf(Record()).empty());
}

TEST_F(InstallRecordTest, ZeroByteKeepsTheLineEnd) {
  // A zero byte ends the line's text: the rest up to CR LF is dropped, but the line still ends
  // with \n.
  WriteFileBytes(Record(), std::string("a=1\0junk\r\nb=2\r\n", 15));
  EXPECT_EQ(ItemsOf(Record()), (std::vector<std::string>{"a=1\n", "b=2\n"}));
}

TEST_F(InstallRecordTest, JoinListsWithAnEmptySide) {
  WriteFileBytes(Record(), "a=1\r\n");
  inst::PlatformFile* file = inst::Sys().OpenRead(Record().c_str());
  ASSERT_NE(file, nullptr);
  inst::TextStream stream;
  inst::OpenTextStream(&stream, file);
  inst::LineList* list = inst::ReadLines(&stream, false);
  inst::Sys().Close(file);
  // JoinLists returns the other list when one side is null, and null when both are, so the same
  // list is freed only once.
  EXPECT_EQ(inst::JoinLists(nullptr, list), list);
  EXPECT_EQ(inst::JoinLists(list, nullptr), list);
  EXPECT_EQ(inst::JoinLists(nullptr, nullptr), nullptr);
  inst::FreeLines(list);
}

}  // namespace
