/*
 * Unit tests for the folder page's rules, run against a fake platform whose file-attribute and
 * free-space answers each test dictates. The tests cover several areas: completing typed folder
 * text, replacing the drive on a pick, the Next sequence with its message boxes, drive-list lines,
 * description texts and per-folder byte requirements. Next is refused, completed, resolved,
 * checked and then accepted. Message boxes are answered from the fake's queued answers and
 * recorded in its shown list. SteeredDisks keeps static maps that each of its constructors clears,
 * and the folder-choice test resets the global install state before and after itself.
 */
#include "pages/folder_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "core/install_state.h"
#include "support/fake_platform.h"

namespace {

// The sample SDK's figures (samples/kesto-sdk/check-figures.sh keeps them).
constexpr uint32_t kSdkFolderBytes = 7321504;
constexpr uint32_t kDllFolderBytes = 2411776;
// Equals the SDK and DLL folder sizes added together, 7321504 + 2411776.
constexpr uint32_t kSampleTotalBytes = 9733280;

// Folder 2's 1048576 bytes lie outside the total, so a sum that includes it shows up as total plus
// 1048576 in the requirement tests.
inst::DistributionHeader SampleHeader() {
  inst::DistributionHeader header{};
  header.TotalUnpackedSize = kSampleTotalBytes;
  header.FolderUnpackedSize[0] = kSdkFolderBytes;
  header.FolderUnpackedSize[1] = kDllFolderBytes;
  header.FolderUnpackedSize[2] = 1048576;
  std::strcpy(header.ProductName, "KESTO");
  std::strcpy(header.ProductVersion, "V3.8");
  return header;
}

// Frees the malloc'd text after copying it. A null result turns into "<null>" so it fails the
// comparison instead of crashing it.
std::string Take(char* text) {
  std::string copy = text != nullptr ? text : "<null>";
  std::free(text);
  return copy;
}

// A path buffer holding text, as the page holds its edit box's text.
struct PathBuffer {
  char text[inst::kPathBufferSize];
  explicit PathBuffer(const std::string& initial) {
    std::memset(text, 0, sizeof text);
    // Zero fill plus copying at most size minus one keeps the text terminated even for inputs as
    // long as the buffer.
    std::strncpy(text, initial.c_str(), sizeof text - 1);
  }
};

// Attributes and free space a test dictates; every other answer is "missing".
struct SteeredDisks {
  struct Space {
    uint32_t sectorsPerCluster, bytesPerSector, freeClusters;
  };
  // Static so the capture-free lambdas placed in the fake's table can reach them.
  static std::map<std::string, int32_t> attributes;
  static std::map<std::string, Space> space;  // roots whose free space can be read

  // Clearing here keeps one test's disk entries from leaking into the next test that builds a
  // SteeredDisks.
  explicit SteeredDisks(FakePlatform& fake) {
    attributes.clear();
    space.clear();
    // A path with no entry answers -1, the "missing" result that lets a new folder pass the
    // existing-file check.
    fake.table.QueryAttributes = [](const char* path) -> int32_t {
      auto found = attributes.find(path);
      return found == attributes.end() ? -1 : found->second;
    };
    // An unknown root answers false, so that drive's free space reads as unavailable.
    fake.table.QueryDiskFreeSpace = [](const char* root, uint32_t* sectors, uint32_t* bytes, uint32_t* clusters) {
      auto found = space.find(root);
      if (found == space.end()) return false;
      *sectors = found->second.sectorsPerCluster;
      *bytes = found->second.bytesPerSector;
      *clusters = found->second.freeClusters;
      return true;
    };
  }
};
std::map<std::string, int32_t> SteeredDisks::attributes;
std::map<std::string, SteeredDisks::Space> SteeredDisks::space;

TEST(FolderText, NextCompletesDriveAndSeparators) {
  struct Case {
    const char* typed;
    char selectedDrive;
    const char* completed;
  };
  // A relative text takes the selected drive, and a bare drive gains a separator. One trailing
  // separator is dropped unless it is the root's, and forward slashes are kept as typed.
  const Case cases[] = {
      {"D:", 'E', "D:\\"},
      {"work\\kesto", 'E', "E:\\work\\kesto"},
      {"C:\\Tools\\", 'E', "C:\\Tools"},
      {"C:\\", 'E', "C:\\"},
      {"C:/", 'E', "C:/"},
      {"C:/Tools/", 'E', "C:/Tools"},
      {"C:Tools", 'E', "C:\\Tools"},
      {"\\work", 'F', "F:\\work"},
      {"/work/", 'F', "F:/work"},
      {"x", 'F', "F:\\x"},
      {"d:\\lower", 'F', "d:\\lower"},  // the typed drive stays as typed
      {"C:\\a\\\\", 'E', "C:\\a\\"},    // only one final separator goes
  };
  for (const Case& c : cases) {
    PathBuffer buffer(c.typed);
    EXPECT_TRUE(inst::CompleteFolderText(buffer.text, c.selectedDrive)) << c.typed;
    EXPECT_STREQ(buffer.text, c.completed) << c.typed;
  }
  // Empty text is refused and left empty instead of becoming a bare drive root.
  PathBuffer empty("");
  EXPECT_FALSE(inst::CompleteFolderText(empty.text, 'E'));
  EXPECT_STREQ(empty.text, "");
}

TEST(FolderText, LongTextsAreCutToFitThePathBuffer) {
  const std::string longest(259, 'a');
  PathBuffer next(longest);
  ASSERT_TRUE(inst::CompleteFolderText(next.text, 'E'));
  // Cut to 257 and the drive put in front, then cut to 257 again for the separator.
  EXPECT_EQ(std::string(next.text), "E:\\" + std::string(255, 'a'));

  // 259 characters that already carry a drive end at 258, the same length as the relative case
  // above.
  PathBuffer withDrive("C:" + std::string(257, 'b'));
  ASSERT_TRUE(inst::CompleteFolderText(withDrive.text, 'E'));
  EXPECT_EQ(std::string(withDrive.text), "C:\\" + std::string(255, 'b'));

  // A drive pick on an over-long relative text cuts it the same way Next does.
  PathBuffer pick(longest);
  inst::ApplyDrivePick(pick.text, 'F');
  EXPECT_EQ(std::string(pick.text), "F:\\" + std::string(255, 'a'));
}

// A pick replaces only the drive, or prefixes one when there is none. Unlike Next, it keeps a
// trailing separator.
TEST(FolderText, PickingADriveKeepsTheFolderPart) {
  struct Case {
    const char* typed;
    const char* picked;
  };
  const Case cases[] = {
      {"C:\\Program Files\\ZAMO\\KESTO", "F:\\Program Files\\ZAMO\\KESTO"},
      {"", "F:\\"},
      {"work\\kesto", "F:\\work\\kesto"},
      {"C:work", "F:\\work"},
      {"c:/x/", "F:/x/"},  // nothing else of the text changes
  };
  for (const Case& c : cases) {
    PathBuffer buffer(c.typed);
    inst::ApplyDrivePick(buffer.text, 'F');
    EXPECT_STREQ(buffer.text, c.picked) << c.typed;
  }
}

// A letter followed by a colon is needed, and the letter comes back in upper case. Digits, UNC
// paths, a lone letter and empty text all give 0.
TEST(FolderText, DriveLetterAndFallback) {
  EXPECT_EQ(inst::DriveLetterOf("c:\\x"), 'C');
  EXPECT_EQ(inst::DriveLetterOf("Z:"), 'Z');
  EXPECT_EQ(inst::DriveLetterOf("1:\\x"), 0);
  EXPECT_EQ(inst::DriveLetterOf("\\\\server\\share"), 0);
  EXPECT_EQ(inst::DriveLetterOf("C"), 0);
  EXPECT_EQ(inst::DriveLetterOf(""), 0);
  EXPECT_EQ(inst::FallbackDriveLetter("D:\\WINNT"), 'D');
  // With no drive in the text, the fallback is 'C'.
  EXPECT_EQ(inst::FallbackDriveLetter(""), 'C');
}

class FolderNext : public ::testing::Test {
 protected:
  FakePlatform fake;
  // Declared after fake so that fake exists when this constructor installs its queries into fake's
  // table.
  SteeredDisks disks{fake};

  // Next as the page runs it: a network path refused, the text completed and
  // resolved, checked, then the questions.
  bool Next(PathBuffer& buffer, char selectedDrive) {
    // The && chain stops at the first refusal, so the buffer keeps the text as it stood at that
    // step. The comma operator runs the dot resolution only for its effect on the buffer.
    return !inst::RefuseNetworkFolder(buffer.text) && inst::CompleteFolderText(buffer.text, selectedDrive) &&
           (inst::ResolveDotComponents(buffer.text), inst::CheckFolderText(buffer.text, longestEntry)) &&
           inst::AcceptFolderText(buffer.text);
  }
  // Length of the longest entry to be installed under the folder. At 0, only the folder text
  // itself is measured.
  size_t longestEntry = 0;
};

// What is typed is resolved to where the files would go, and refused on the
// page (nothing made) when Windows would not take it or put it elsewhere.
TEST_F(FolderNext, TypedFoldersAreResolvedOrRefusedWithAReason) {
  // Drive Q reports no root directory, which makes the "Q:\\KESTO" case fail with the
  // missing-drive message.
  fake.driveTypes['Q' - 'A'] = inst::kDriveNoRootDir;
  const std::string again = "\n\nSelect a different folder!";
  const std::string deep(200, 'k');
  struct Case {
    std::string typed;
    size_t longestEntry;
    std::string folder;   // the text the page shows after Next
    std::string message;  // empty: accepted without a message
  };
  // The cases show several rules. A ".." that climbs past the root stops at the root, while "."
  // and doubled separators disappear. A refused name is quoted from its component to the end, and
  // only the first disallowed character is named. Adding 57 instead of 55 to the 204 characters
  // gives 261, which the message reports as 2 too long.
  const Case cases[] = {
      {"\\\\localhost\\share\\KESTO", 0, "\\\\localhost\\share\\KESTO",
       "Network paths cannot be installed to.\n\nSelect a folder on a drive!"},
      {"//server/share", 0, "//server/share", "Network paths cannot be installed to.\n\nSelect a folder on a drive!"},
      {"C:\\a\\..\\..\\..\\windows\\KESTO", 0, "C:\\windows\\KESTO", ""},
      {"C:\\KESTO\\.\\sdk\\\\lib\\", 0, "C:\\KESTO\\sdk\\lib", ""},
      {"C:\\..", 0, "C:\\", "Installation into the root folder\nis not recommended.\n\nSelect a different folder?"},
      {"C:\\KESTO\\NUL", 0, "C:\\KESTO\\NUL", "Windows does not allow the folder name\nKESTO\\NUL" + again},
      {"C:\\com1.txt\\x", 0, "C:\\com1.txt\\x", "Windows does not allow the folder name\ncom1.txt\\x" + again},
      {"C:\\Com\xB9 .log", 0, "C:\\Com\xB9 .log", "Windows does not allow the folder name\nCom\xB9 .log" + again},
      {"C:\\KESTO. \\x", 0, "C:\\KESTO. \\x", "Windows does not allow the folder name\nKESTO. \\x" + again},
      {"C:\\K?*\"", 0, "C:\\K?*\"", "The character '?' is not allowed\nin a folder name." + again},
      {"C:\\a|b", 0, "C:\\a|b", "The character '|' is not allowed\nin a folder name." + again},
      {"C:\\a\\b:c", 0, "C:\\a\\b:c", "The character ':' is not allowed\nin a folder name." + again},
      {"Q:\\KESTO", 0, "Q:\\KESTO", "Drive Q: does not exist." + again},
      // 3 + 200 characters and a separator leave 55 for the longest entry.
      {"C:\\" + deep, 55, "C:\\" + deep, ""},
      {"C:\\" + deep, 57, "C:\\" + deep,
       "The folder path is 2 character(s) too long\nfor the files to be installed.\n\nSelect a shorter folder!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    fake.shown.clear();
    // A single No is queued, so only the root question can be answered. Any other box is a plain
    // refusal.
    fake.answers = {inst::kIdNo};
    longestEntry = c.longestEntry;
    PathBuffer buffer(c.typed);
    const bool accepted = Next(buffer, 'C');
    EXPECT_STREQ(buffer.text, c.folder.c_str());
    if (c.message.empty()) {
      EXPECT_TRUE(accepted);
      EXPECT_TRUE(fake.shown.empty());
    } else {
      ASSERT_EQ(fake.shown.size(), 1u);
      EXPECT_EQ(fake.shown[0].text, c.message);
      // Only the root question lets the folder pass (answered No).
      EXPECT_EQ(accepted, c.message.find("root folder") != std::string::npos);
    }
  }
}

// A Yes/No question with a system-modal flag. No keeps the root, which is why Next returns true.
TEST_F(FolderNext, ARootFolderIsQuestioned) {
  PathBuffer accepted("D:");
  fake.answers = {inst::kIdNo};
  EXPECT_TRUE(Next(accepted, 'E'));
  EXPECT_STREQ(accepted.text, "D:\\");
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0].text,
            "Installation into the root folder\nis not recommended.\n\nSelect a different folder?");
  EXPECT_EQ(fake.shown[0].flags, inst::kMbYesNo | inst::kMbIconQuestion | inst::kMbSystemModal);

  // A forward-slash root is also questioned. A Yes answer means choose again, so Next fails, and
  // the shown count accumulates to 2.
  PathBuffer refused("D:/");
  fake.answers = {inst::kIdYes};
  EXPECT_FALSE(Next(refused, 'E'));
  EXPECT_EQ(fake.shown.size(), 2u);
}

TEST_F(FolderNext, AnExistingFileIsRefusedAndAFolderAccepted) {
  SteeredDisks::attributes["C:\\taken"] = inst::kAttrArchive;
  SteeredDisks::attributes["C:\\there"] = inst::kAttrDirectory;

  // The trailing separator is removed before the lookup, so this text matches the "C:\\taken"
  // entry.
  PathBuffer file("C:\\taken\\");
  EXPECT_FALSE(Next(file, 'E'));
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0].text, "The 'folder' path entered\nalready exists as a file.\n\nSelect a different folder!");
  EXPECT_EQ(fake.shown[0].flags, inst::kMbOk | inst::kMbIconExclamation | inst::kMbSystemModal);

  PathBuffer folder("C:\\there");
  EXPECT_TRUE(Next(folder, 'E'));
  // A path with no attributes (-1) passes without a box, so the count stays at the file case's
  // single message.
  PathBuffer missing("C:\\new\\kesto");
  EXPECT_TRUE(Next(missing, 'E'));
  EXPECT_EQ(fake.shown.size(), 1u);
}

// Free space at or above the requirement is shown in MiByte with three decimals, and anything less
// as Insufficient Space. The R drive's exact total, 9733280 / 1048576, gives 9.282.
TEST(DriveLine, Wording) {
  struct Case {
    char letter;
    unsigned type;
    double freeBytes;
    const char* line;
  };
  const Case cases[] = {
      {'C', inst::kDriveFixed, 1048576.0 * 1234.25, "Drive C \t- Fixed - 1234.250 MiByte available"},
      {'E', inst::kDriveRemote, kSampleTotalBytes - 1.0, "Drive E \t- Remote - Insufficient Space"},
      {'R', inst::kDriveRamDisk, kSampleTotalBytes, "Drive R \t- Ram Disk - 9.282 MiByte available"},
      {'F', inst::kDriveFixed, 0.0, "Drive F \t- Fixed - Insufficient Space"},
  };
  for (const Case& c : cases) {
    char line[80];
    ASSERT_TRUE(inst::FormatDriveLine(line, sizeof line, c.letter, inst::DriveTypeName(c.type), c.freeBytes,
                                      kSampleTotalBytes));
    EXPECT_STREQ(line, c.line);
  }
  // A buffer too small for the line makes the formatter report failure.
  char tiny[10];
  EXPECT_FALSE(inst::FormatDriveLine(tiny, sizeof tiny, 'C', "Fixed", 0.0, 1));
}

TEST(DriveLine, OnlyFixedNetworkAndRamDrivesHaveAName) {
  EXPECT_STREQ(inst::DriveTypeName(inst::kDriveFixed), "Fixed");
  EXPECT_STREQ(inst::DriveTypeName(inst::kDriveRemote), "Remote");
  EXPECT_STREQ(inst::DriveTypeName(inst::kDriveRamDisk), "Ram Disk");
  for (unsigned skipped : {0u, 1u, 2u, 5u, 7u}) {  // unknown, no root, removable, CD-ROM, beyond
    EXPECT_EQ(inst::DriveTypeName(skipped), nullptr) << skipped;
  }
}

// Only fixed, remote and RAM-disk drives are listed, so A, D and Z are skipped even though A has
// readable space.
TEST(DriveList, ListsDrivesInLetterOrderWithTheirSpace) {
  FakePlatform fake;
  SteeredDisks disks(fake);
  fake.driveTypes['A' - 'A'] = inst::kDriveRemovable;
  fake.driveTypes['C' - 'A'] = inst::kDriveFixed;
  fake.driveTypes['D' - 'A'] = inst::kDriveCdRom;
  fake.driveTypes['E' - 'A'] = inst::kDriveRemote;
  fake.driveTypes['M' - 'A'] = inst::kDriveFixed;
  fake.driveTypes['R' - 'A'] = inst::kDriveRamDisk;
  fake.driveTypes['Z' - 'A'] = inst::kDriveNoRootDir;
  // C: 0xFFFFFFFF clusters of 64 x 4096 bytes: the product needs more than 32 bits.
  SteeredDisks::space["C:\\"] = {64, 4096, 0xFFFFFFFFu};
  // 64 * 4096 * 0xFFFFFFFF bytes divided by 1048576 is 0xFFFFFFFF / 4, which gives the
  // 1073741823.750 on C's line.
  SteeredDisks::space["A:\\"] = {1, 512, 100000};
  // E: free space cannot be read; M: enough only for the SDK folder alone.
  SteeredDisks::space["M:\\"] = {8, 512, (kSdkFolderBytes + 4095) / 4096};
  // 1024-byte sectors times 16384 clusters is exactly 16 MiByte. M's 8 * 512 * 1788 = 7323648
  // falls short of the 9733280 total.
  SteeredDisks::space["R:\\"] = {1, 1024, 16384};

  inst::DriveList list;
  inst::ListDrives(kSampleTotalBytes, &list);
  ASSERT_EQ(list.count, 4);
  const char letters[] = {'C', 'E', 'M', 'R'};
  const char* lines[] = {
      "Drive C \t- Fixed - 1073741823.750 MiByte available",
      "Drive E \t- Remote - Insufficient Space",
      "Drive M \t- Fixed - Insufficient Space",
      "Drive R \t- Ram Disk - 16.000 MiByte available",
  };
  for (int i = 0; i < list.count; ++i) {
    EXPECT_EQ(list.entries[i].letter, letters[i]);
    EXPECT_STREQ(list.entries[i].text, lines[i]);
  }
  // FindDrive returns the position in the list. A letter that is not listed, or 0, gives -1.
  EXPECT_EQ(inst::FindDrive(list, inst::DriveLetterOf("m:\\kesto")), 2);
  EXPECT_EQ(inst::FindDrive(list, 'D'), -1);  // a CD-ROM drive is never listed
  EXPECT_EQ(inst::FindDrive(list, 0), -1);
}

// Without a drive-type query, no drive can be classified and the list stays empty.
TEST(DriveList, NoDriveTypesNoList) {
  FakePlatform fake;
  fake.table.QueryDriveType = nullptr;
  inst::DriveList list;
  inst::ListDrives(kSampleTotalBytes, &list);
  EXPECT_EQ(list.count, 0);
}

// The folder name sits indented between blank lines, and the requirement is printed in MiByte, so
// 7321504 bytes shows as 6.982.
TEST(FolderDescription, SampleFiguresAndDefaults) {
  FakePlatform fake;
  const inst::DistributionHeader header = SampleHeader();
  const int32_t selected[inst::kFolderCount] = {1, 1};

  const uint32_t sdk = inst::FolderRequirement(header, selected, 0, nullptr);
  EXPECT_EQ(Take(inst::FolderDescription(header, "Library SDK and DLL(s) into SDK Folder ", "", sdk)),
            "Please select a drive and folder for installation of\n\n"
            "    Library SDK and DLL(s) into SDK Folder   \n\n"
            "requiring approximately 6.982 MiByte of space.");
  const uint32_t dll = inst::FolderRequirement(header, selected, 1, nullptr);
  EXPECT_EQ(Take(inst::FolderDescription(header, "DLL(s) into Windows System Folder ", "", dll)),
            "Please select a drive and folder for installation of\n\n"
            "    DLL(s) into Windows System Folder   \n\n"
            "requiring approximately 2.300 MiByte of space.");
  // With no name and no version, the header's product name and version are used instead.
  EXPECT_EQ(Take(inst::FolderDescription(header, nullptr, nullptr, 0)),
            "Please select a drive and folder for installation of\n\n    KESTO  V3.8\n\n"
            "requiring approximately 0.000 MiByte of space.");

  EXPECT_EQ(Take(inst::BrowsePrompt(header, "DLL(s) into Windows System Folder ")),
            "Select a folder for installation of  DLL(s) into Windows System Folder ");
  EXPECT_EQ(Take(inst::BrowsePrompt(header, nullptr)), "Select a folder for installation of  KESTO");
}

// Folders 0 and 2 are selected, so the SDK page counts its own 7321504 plus folder 2's 1048576.
// Index 17 adds nothing.
TEST(FolderRequirement, ASetCountsItsSelectedFolders) {
  const inst::DistributionHeader header = SampleHeader();
  int32_t selected[inst::kFolderCount] = {1, 0, 1};
  const int folders[] = {0, 1, 2, 17};
  const inst::FolderSet set{folders, 4};
  EXPECT_EQ(inst::FolderRequirement(header, selected, 0, &set), kSdkFolderBytes + 1048576u);
  selected[1] = 1;
  EXPECT_EQ(inst::FolderRequirement(header, selected, 0, &set), kSampleTotalBytes + 1048576u);
  // An empty set still counts the page's own selected folder.
  const inst::FolderSet empty{folders, 0};
  EXPECT_EQ(inst::FolderRequirement(header, selected, 1, &empty), kDllFolderBytes);
}

// Resetting the global first keeps earlier writes from other tests out of these checks.
TEST(FolderChoice, StoredIntoThePageFolderAndItsSet) {
  inst::g_install = inst::InstallState{};
  std::strcpy(inst::g_install.DestFolders[3], "C:\\old");
  const int folders[] = {2, 4};
  const inst::FolderSet set{folders, 2};
  inst::StoreFolderChoice("D:\\chosen", 1, &set);
  EXPECT_STREQ(inst::g_install.DestFolders[1], "D:\\chosen");
  EXPECT_STREQ(inst::g_install.DestFolders[2], "D:\\chosen");
  EXPECT_STREQ(inst::g_install.DestFolders[4], "D:\\chosen");
  EXPECT_STREQ(inst::g_install.DestFolders[3], "C:\\old");
  EXPECT_STREQ(inst::g_install.DestFolders[0], "");
  // Without a set, only the page's own folder is written.
  inst::StoreFolderChoice("E:\\only", 0, nullptr);
  EXPECT_STREQ(inst::g_install.DestFolders[0], "E:\\only");
  // Resetting again leaves the global state clean for the tests that run after this one.
  inst::g_install = inst::InstallState{};
}

}  // namespace
