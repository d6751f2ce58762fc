// The proposed folders and components, and the two folder options.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/install_state.h"
#include "shell/defaults.h"
#include "winsvc/shell.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "support/windows_facts.h"

namespace {

namespace fs = std::filesystem;

// argv starts with the program name. FindOption matches whole elements, case-sensitively, and
// returns the element after the first match, even when that element is itself an option. It
// returns null when the match is the last element.
TEST(FindOption, TakesTheElementAfterTheFirstUsableMatch) {
  struct Case {
    std::vector<const char*> argv;
    const char* option;
    const char* want;  // null: none
  };
  const Case cases[] = {
      {{"setup", "-KESTOSDK", "D:\\kesto"}, "-KESTOSDK", "D:\\kesto"},
      {{"setup", "-KESTOSDK"}, "-KESTOSDK", nullptr},               // last: no value
      {{"setup", "-KESTOSDK", "D:\\a", "-KESTOSDK", "E:\\b"}, "-KESTOSDK", "D:\\a"},
      {{"setup", "-kestosdk", "D:\\a"}, "-KESTOSDK", nullptr},      // case matters
      {{"setup", "-KESTOSDKX", "D:\\a"}, "-KESTOSDK", nullptr},     // whole elements only
      {{"setup", "-KESTOSDK", "-KESTODLL", "E:\\b"}, "-KESTOSDK", "-KESTODLL"},
      {{"setup", "-KESTOSDK", "-KESTODLL", "E:\\b"}, "-KESTODLL", "E:\\b"},
      {{"setup", "D:\\a", "-KESTODLL"}, "-KESTODLL", nullptr},
      {{"setup"}, "-KESTOSDK", nullptr},
  };
  for (const Case& c : cases) {
    const char* got = inst::FindOption(static_cast<int>(c.argv.size()), c.argv.data(), c.option);
    if (c.want == nullptr) {
      EXPECT_EQ(got, nullptr) << c.option << " -> " << got;
    } else {
      ASSERT_NE(got, nullptr) << c.option;
      EXPECT_STREQ(got, c.want);
    }
  }
}

// The defaults on a pretend C: drive (a temp folder) with a Program Files
// folder in it; Windows 10 unless a test says otherwise.
class Defaults : public ::testing::Test {
 public:
  // Resets g_install and creates C:\Program Files under a temp folder mapped as drive C, so
  // ApplyDefaults checks real folders. ForgetWindowsFacts follows the fake's Windows 10 facts, as
  // it does after each later change to them.
  void SetUp() override {
    inst::g_install = inst::InstallState{};
    fs::create_directories(temp.path() / "c" / "Program Files");
    inst::MapPosixDrive('C', (temp.path() / "c").c_str());
    std::strcpy(inst::g_install.SystemFolder, "C:\\Windows\\system32");
    fake.windowsFacts = Facts(inst::kPlatformNt, 10, 0, 19045, inst::kProcessorX64);
    inst::ForgetWindowsFacts();
  }
  void TearDown() override {
    // Unmaps drive C before the temp folder goes away, and clears g_install for the next test.
    inst::MapPosixDrive('C', nullptr);
    inst::g_install = inst::InstallState{};
  }

  // programFiles: what the shell names (null: the shell names none).
  void Apply(std::vector<const char*> args = {}, const char* programFiles = "C:\\Program Files") {
    fake.shell32Folders.clear();
    if (programFiles) fake.shell32Folders[inst::kCsidlProgramFiles] = programFiles;
    // The program path goes first, as in a real argv, so the option search starts after it.
    args.insert(args.begin(), "C:\\setup.exe");
    inst::ApplyDefaults(static_cast<int>(args.size()), args.data());
  }
  std::string Folder(int i) const { return inst::g_install.DestFolders[i]; }

  TempDir temp;
  FakePlatform fake;
};

TEST_F(Defaults, ProposesProgramFilesAndTheSystemFolder) {
  Apply();
  EXPECT_EQ(Folder(0), "C:\\Program Files\\ZAMO\\KESTO");
  EXPECT_EQ(Folder(1), "C:\\Windows\\system32");
  EXPECT_EQ(inst::g_install.ComponentSelected[0], 1);
  EXPECT_EQ(inst::g_install.ComponentSelected[1], 1);
  EXPECT_EQ(inst::g_install.ComponentSelected[2], 0);
}

// Even when the shell names no Program Files folder, the proposal is C:\Program Files with the
// same tail.
TEST_F(Defaults, WithoutAProgramFilesAnswerTheUsualFolderStandsIn) {
  Apply({}, nullptr);
  EXPECT_EQ(Folder(0), "C:\\Program Files\\ZAMO\\KESTO");
}

// C:\KESTO is proposed when it exists, and also when the folder the shell names does not exist on
// the drive.
TEST_F(Defaults, TheOldFolderWinsWhereItExistsOrProgramFilesDoesNot) {
  fs::create_directories(temp.path() / "c" / "KESTO");
  Apply();
  EXPECT_EQ(Folder(0), "C:\\KESTO");

  fs::remove(temp.path() / "c" / "KESTO");
  Apply({}, "C:\\Programme");  // named by the system, but not there
  EXPECT_EQ(Folder(0), "C:\\KESTO");
}

// On each Windows 95-line release C:\KESTO is proposed, even though Program Files exists on the
// pretend drive.
TEST_F(Defaults, TheOldFolderOnTheWindows95Line) {
  const inst::WindowsFacts releases[] = {
      Facts(inst::kPlatformWin9x, 4, 0, 950, inst::kProcessorX86),
      Facts(inst::kPlatformWin9x, 4, 10, 1998, inst::kProcessorX86),
      Facts(inst::kPlatformWin9x, 4, 90, 3000, inst::kProcessorX86),
  };
  for (const inst::WindowsFacts& facts : releases) {
    fake.windowsFacts = facts;
    inst::ForgetWindowsFacts();
    Apply();
    EXPECT_EQ(Folder(0), "C:\\KESTO") << "minor version " << facts.minorVersion;
  }
}

// The 253-character base plus the 11-character tail make 264 characters; the proposal keeps the
// first 258, which is the base plus "\ZAMO".
TEST_F(Defaults, ALongProgramFilesFolderIsCutToTheProposalLimit) {
  std::string name(250, 'p');
  fs::create_directories(temp.path() / "c" / name);
  std::string base = "C:\\" + name;  // 253 characters; with the tail 264
  Apply({}, base.c_str());
  EXPECT_EQ(Folder(0), (base + "\\ZAMO\\KESTO").substr(0, 258));
}

// With SystemFolder empty, the DLL folder proposal is empty and component 1 stays unselected.
TEST_F(Defaults, NoSystemFolderLeavesTheDllComponentOut) {
  inst::g_install.SystemFolder[0] = '\0';
  Apply();
  EXPECT_EQ(Folder(1), "");
  EXPECT_EQ(inst::g_install.ComponentSelected[1], 0);
  // The option names the folder but does not select the component.
  Apply({"-KESTODLL", "D:\\dlls"});
  EXPECT_EQ(Folder(1), "D:\\dlls");
  EXPECT_EQ(inst::g_install.ComponentSelected[1], 0);
}

// A -KESTODLL value selects component 1 as well as naming its folder when a system folder exists.
TEST_F(Defaults, OptionsOverrideTheFolders) {
  Apply({"-KESTOSDK", "D:\\Kesto SDK", "-KESTODLL", "D:/dll"});
  EXPECT_EQ(Folder(0), "D:\\Kesto SDK");
  EXPECT_EQ(Folder(1), "D:/dll");  // taken as it is
  EXPECT_EQ(inst::g_install.ComponentSelected[1], 1);

  // The lowercase option and the trailing -KESTODLL with no value are both ignored, so both
  // folders fall back to their defaults.
  Apply({"-kestosdk", "D:\\x", "-KESTODLL"});
  EXPECT_EQ(Folder(0), "C:\\Program Files\\ZAMO\\KESTO");
  EXPECT_EQ(Folder(1), "C:\\Windows\\system32");
}

// A 259-character value is taken and a 260-character one leaves the default in place, so 259
// characters is the most an option may give.
TEST_F(Defaults, AnOptionValueMustFitAPathBuffer) {
  std::string fits = "D:\\" + std::string(256, 'f');    // 259 characters
  std::string tooLong = "D:\\" + std::string(257, 'g');  // 260
  Apply({"-KESTOSDK", fits.c_str(), "-KESTODLL", tooLong.c_str()});
  EXPECT_EQ(Folder(0), fits);
  EXPECT_EQ(Folder(1), "C:\\Windows\\system32");
}

}  // namespace
