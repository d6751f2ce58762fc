/*
 * Tests the driver step against a fake platform. FindDriverFolder is checked alone over a table of
 * Windows facts. InstallDriver is run with global install state, a devcon copy in a temp folder
 * and a linked driver list set up by the fixture. Script decides what each devcon run answers. The
 * tests then check the order of devcon verbs, their quoted arguments, the boxes and notices shown,
 * the restart flag, and the manual-install text that InstallDriver returns as a heap string, or
 * null when there is none.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/install_state.h"
#include "core/page_result.h"
#include "steps/devcon.h"
#include "steps/driver_list.h"
#include "steps/driver_step.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "support/windows_facts.h"

namespace {

constexpr uint16_t kX86 = inst::kProcessorX86;
constexpr uint16_t kX64 = inst::kProcessorX64;

// Collects each double-quoted piece of a command line in order and skips unquoted text, so
// `"x\devcon.exe" "find" "PCI\VEN_1"` yields {path, "find", id}: index 0 is the program, 1 the
// verb, 2 its first argument.
std::vector<std::string> Arguments(const std::string& line) {
  std::vector<std::string> args;
  for (size_t at = line.find('"'); at != std::string::npos; at = line.find('"', at + 1)) {
    size_t end = line.find('"', at + 1);
    args.push_back(line.substr(at + 1, end - at - 1));
    at = end;
  }
  return args;
}

std::string Take(char* text) {
  std::string copy = text ? text : "<none>";
  std::free(text);
  return copy;
}

// A null folder and inf mean the Windows in question gets no devcon-driven install; the inf name
// is zamodrv6.inf exactly on the x64 rows and zamodrv2.inf otherwise.
TEST(DriverFolders, ByWindows) {
  struct Case {
    const char* label;
    inst::WindowsFacts facts;
    const char* folder;
    const char* inf;
  } cases[] = {
      {"95", Facts(1, 4, 0, 950, kX86), nullptr, nullptr},
      {"NT 4.0", Facts(2, 4, 0, 1381, kX86), nullptr, nullptr},
      {"2000", Facts(2, 5, 0, 2195, kX86), "\\Drivers\\Win2K", "zamodrv2.inf"},
      {"XP", Facts(2, 5, 1, 2600, kX86), "\\Drivers\\WinXP", "zamodrv2.inf"},
      {"Server 2003 x86", Facts(2, 5, 2, 3790, kX86), nullptr, nullptr},
      {"XP x64", Facts(2, 5, 2, 3790, kX64), "\\Drivers\\WinXP64", "zamodrv6.inf"},
      {"Vista", Facts(2, 6, 0, 6002, kX86), "\\Drivers\\WinVS", "zamodrv2.inf"},
      {"Vista x64", Facts(2, 6, 0, 6002, kX64), "\\Drivers\\WinVS64", "zamodrv6.inf"},
      {"7 x64", Facts(2, 6, 1, 7601, kX64), "\\Drivers\\Win7x64", "zamodrv6.inf"},
      {"8", Facts(2, 6, 2, 9200, kX86), "\\Drivers\\Win8", "zamodrv2.inf"},
      {"10", Facts(2, 10, 0, 19045, kX86), "\\Drivers\\Win10", "zamodrv2.inf"},
      {"10 x64", Facts(2, 10, 0, 19045, kX64), "\\Drivers\\Win10x64", "zamodrv6.inf"},
      {"11", Facts(2, 10, 0, 22631, kX64), "\\Drivers\\Win11x64", "zamodrv6.inf"},
  };
  for (const Case& c : cases) {
    inst::DriverFolder driver = inst::FindDriverFolder(c.facts);
    EXPECT_STREQ(driver.folder, c.folder) << c.label;
    EXPECT_STREQ(driver.inf, c.inf) << c.label;
  }
}

class DriverStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts each test from a zeroed global state, because InstallDriver reads the board family,
    // product name and destination folder 0 from it.
    inst::g_install = inst::InstallState{};
    std::snprintf(inst::g_install.Header.BoardFamily, sizeof inst::g_install.Header.BoardFamily, "SORVI");
    std::snprintf(inst::g_install.Header.ProductName, sizeof inst::g_install.Header.ProductName, "DEMO");
    std::snprintf(inst::g_install.DestFolders[0], sizeof inst::g_install.DestFolders[0], "%s",
                  temp.path().string().c_str());
    fake.tempFolder = temp.path().string();
    fake.currentFolder = "C:\\Work";
    std::filesystem::create_directories(temp.path() / "Drivers" / "Utility" / "i386");
    // Three bytes whose length and CRC match the devcon list entry; a test that changes a byte but
    // keeps the length shows the check also covers content.
    temp.Write("Drivers/Utility/i386/devcon.exe", "abc");
    // The list is walked from second, then devcon, empty and first, which is why the first find
    // asks for DEV_0002.
    inst::SetDriverList(&second);
  }
  void TearDown() override {
    inst::SetDriverList(nullptr);
    inst::g_install = inst::InstallState{};
    // Any .tmp file left in the destination means InstallDriver did not remove its temporary
    // output on some path.
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
      EXPECT_NE(entry.path().extension(), ".tmp") << "temporary output left: " << entry.path();
    }
  }
  // find answers two boards per hardware id (one when ids differ); update
  // and dp_add answer their codes.
  void Script(const std::string& findOutput, uint32_t updateCode, uint32_t addCode = 0) {
    // Captured by value, so each call replaces the previous script; runs are told apart only by
    // the verb in argument 1, and every verb other than find and update gets addCode.
    fake.run = [=](const FakePlatform::ProcessRun& run) {
      std::string command = Arguments(run.commandLine).at(1);
      if (command == "find") return FakePlatform::ProcessAnswer{0, findOutput};
      if (command == "update") return FakePlatform::ProcessAnswer{updateCode, ""};
      return FakePlatform::ProcessAnswer{addCode, ""};
    };
  }
  std::vector<std::string> Commands() const {
    std::vector<std::string> commands;
    for (const auto& run : fake.runs) commands.push_back(Arguments(run.commandLine).at(1));
    return commands;
  }

  FakePlatform fake;
  TempDir temp;
  // The list a product gives: devcon vouched by length and CRC, two boards.
  inst::DriverEntry first = {nullptr, "pci.device", "VEN_1234&DEV_0001"};
  // Its empty value makes InstallDriver pass it over; the keys of first and second differ only in
  // case, yet both boards are searched.
  inst::DriverEntry empty = {&first, "PCI.Device", ""};
  // The value holds the expected length and checksum of the devcon file; the key is relative to
  // the destination folder.
  inst::DriverEntry devcon = {&empty, "..\\Drivers\\Utility\\i386\\devcon.exe", "3,2C17398C"};
  inst::DriverEntry second = {&devcon, "PCI.DEVICE", "VEN_1234&DEV_0002"};
};

// Output of a find that matched one board; kNoBoard makes the step try adding the package instead
// of updating.
const char kOneBoard[] = "PCI\\VEN_1234&DEV_0001&SUBSYS_0&REV_01\\4&1&0: SORVI(R) Frame Grabber\r\n"
                         "1 matching device(s) found.\r\n";
const char kNoBoard[] = "No matching devices found.\r\n";

TEST_F(DriverStepTest, BoardsOfTwoIdsAreUpdated) {
  fake.windowsFacts = Facts(2, 10, 0, 19045, kX86);
  Script(kOneBoard, 0);
  EXPECT_EQ(Take(inst::InstallDriver()), "<none>");
  EXPECT_TRUE(fake.shown.empty());
  // Two find/update pairs, one per non-empty hardware id, with nothing run for the empty entry.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"find", "update", "find", "update"}))
      << "entries with an empty value are passed over";
  EXPECT_EQ(Arguments(fake.runs[0].commandLine).at(2), "PCI\\VEN_1234&DEV_0002");
  EXPECT_EQ(Arguments(fake.runs[2].commandLine).at(2), "PCI\\VEN_1234&DEV_0001");
  EXPECT_EQ(Arguments(fake.runs[1].commandLine).at(2), "zamodrv2.inf");
  // The update runs inside the driver folder chosen for Windows 10 x86, under destination folder
  // 0.
  EXPECT_EQ(fake.runs[1].folder, temp.path().string() + "\\Drivers\\Win10");
  EXPECT_EQ(fake.notices, std::vector<std::string>{".. Installing SORVI(R) Driver .."});
  EXPECT_EQ(fake.noticeEnds, 1);
  EXPECT_TRUE(fake.progressCaptions.empty()) << "the notice is a message page, not the progress page";
  EXPECT_EQ(inst::g_install.RestartRequired, 0);
}

// A confirmed "Terminate installation?" on the notice, whatever devcon gave:
// no message, no instructions, and the step tells its caller.
TEST_F(DriverStepTest, TerminationOnTheNoticeEndsTheStep) {
  fake.windowsFacts = Facts(2, 10, 0, 19045, kX86);
  fake.noticeAnswer = inst::kPageCancelled;
  // Cancelling on the notice wins over both a good update (0) and a failing one (2).
  for (uint32_t update : {0u, 2u}) {
    fake.shown.clear();
    Script(kOneBoard, update);
    bool terminated = false;
    EXPECT_EQ(Take(inst::InstallDriver(&terminated)), "<none>") << update;
    EXPECT_TRUE(terminated) << update;
    EXPECT_TRUE(fake.shown.empty()) << update;
  }
  // The script from the loop's last pass, update code 2, is still in place, so without a cancel
  // the same run fails and returns the manual page.
  fake.noticeAnswer = 0;
  bool terminated = false;
  EXPECT_NE(Take(inst::InstallDriver(&terminated)), "<none>") << "a failed update without cancel";
  EXPECT_FALSE(terminated);
}

TEST_F(DriverStepTest, Outcomes) {
  const std::string manual = "After installing the SORVI frame grabber and restarting Windows 10 32-Bit, the "
                             "Windows' Device Manager will ask for the location of a driver.\n\nAdvise the Device "
                             "Manager to use folder:\n\n  " +
                             temp.path().string() + "\\Drivers\\Win10";
  const std::string advice = "\n\nUse the Windows Device Manager to install the SORVI(R) driver.";
  struct Case {
    const char* label;
    std::string find;
    uint32_t update, add;
    std::string message;  // empty: none
    bool manualPage;
    int restart;
  } cases[] = {
      {"restart", kOneBoard, 1, 0, "", false, 1},
      {"update fails", kOneBoard, 2, 0, "Can't install SORVI(R) driver (error: 1)" + advice, true, 0},
      {"bad command line", kOneBoard, 3, 0, "Can't install SORVI(R) driver (error: -18)" + advice, true, 0},
      {"no board, package added", kNoBoard, 0, 0, "", false, 0},
      {"no board, package added asking for a restart", kNoBoard, 0, 1, "", false, 1},
      {"no board, package refused", kNoBoard, 0, 2,
       "Can't install SORVI(R) driver; no SORVI(R) frame grabbers found," + advice, true, 0},
      {"no board, bad command line", kNoBoard, 0, 3,
       "Can't install SORVI(R) driver; no SORVI(R) frame grabbers found," + advice, true, 0},
  };
  fake.windowsFacts = Facts(2, 10, 0, 19045, kX86);
  for (const Case& c : cases) {
    fake.shown.clear();
    // Reset each pass, since a restart set by one case would otherwise satisfy the next case's
    // check.
    inst::g_install.RestartRequired = 0;
    Script(c.find, c.update, c.add);
    EXPECT_EQ(Take(inst::InstallDriver()), c.manualPage ? manual : "<none>") << c.label;
    if (c.message.empty()) {
      EXPECT_TRUE(fake.shown.empty()) << c.label;
    } else {
      ASSERT_EQ(fake.shown.size(), 1u) << c.label;
      EXPECT_EQ(fake.shown[0].text, c.message) << c.label;
      EXPECT_EQ(fake.shown[0].flags, inst::kMbOk | inst::kMbSystemModal) << c.label;
    }
    EXPECT_EQ(inst::g_install.RestartRequired, c.restart) << c.label;
  }
}

TEST_F(DriverStepTest, NoTemporaryFileIsReportedWithTheManualPage) {
  fake.windowsFacts = Facts(2, 10, 0, 19045, kX86);
  // With no temporary folder the step gives up with error -1 before any devcon run, and the box
  // text goes on past the first 42 characters.
  fake.tempFolder.clear();
  Script(kOneBoard, 0);
  EXPECT_NE(Take(inst::InstallDriver()), "<none>");
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0].text.substr(0, 42), "Can't install SORVI(R) driver (error: -1)\n");
  EXPECT_TRUE(fake.runs.empty());
}

TEST_F(DriverStepTest, AnAlteredDevconStopsBeforeAnythingRuns) {
  fake.windowsFacts = Facts(2, 10, 0, 19045, kX86);
  // Same length as the vouched file but a different byte, so only the checksum can reject it.
  temp.Write("Drivers/Utility/i386/devcon.exe", "abd");
  Script(kOneBoard, 0);
  EXPECT_EQ(Take(inst::InstallDriver()), "<none>");
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0].text,
            "Can't install SORVI(R) driver (missing or damaged devcon utility: error: -3)\n\nUse the Windows Device "
            "Manager to install the SORVI(R) driver.");
  EXPECT_EQ(fake.shown[0].flags, inst::kMbOk | inst::kMbIconExclamation | inst::kMbSystemModal);
  EXPECT_TRUE(fake.runs.empty());
  EXPECT_TRUE(fake.notices.empty());

  fake.shown.clear();
  // With no list there is nothing to vouch for devcon, and the box reports error 0.
  inst::SetDriverList(nullptr);
  EXPECT_EQ(Take(inst::InstallDriver()), "<none>");
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_NE(fake.shown[0].text.find("error: 0)"), std::string::npos) << "an empty list vouches for nothing";
}

TEST_F(DriverStepTest, SixtyFourBitWindowsUsesTheX64Devcon) {
  fake.windowsFacts = Facts(2, 10, 0, 19045, kX64);
  std::filesystem::create_directories(temp.path() / "Drivers" / "Utility" / "x86_64");
  temp.Write("Drivers/Utility/x86_64/devcon.exe", "abc");
  // The list must name the x64 devcon path for it to be accepted on 64-bit Windows.
  devcon.key = "..\\Drivers\\Utility\\x86_64\\devcon.exe";
  Script(kOneBoard, 0);
  EXPECT_EQ(Take(inst::InstallDriver()), "<none>");
  ASSERT_FALSE(fake.runs.empty());
  EXPECT_NE(Arguments(fake.runs[0].commandLine).at(0).find("\\Drivers\\Utility\\x86_64\\devcon.exe"),
            std::string::npos);
  EXPECT_EQ(Arguments(fake.runs[1].commandLine).at(2), "zamodrv6.inf");
}

TEST_F(DriverStepTest, WindowsWithoutDevcon) {
  const std::string folder = temp.path().string();
  struct Case {
    const char* label;
    inst::WindowsFacts facts;
    std::string text;
  } cases[] = {
      {"Server 2003 x86", Facts(2, 5, 2, 3790, kX86), "<none>"},
      {"98", Facts(1, 4, 10, 1998, kX86),
       "After installing the SORVI frame grabber and restarting Windows 98, the Windows' Device Manager will ask "
       "for the location of a driver.\n\nAdvise the Device Manager to use folder:\n\n  " +
           folder + "\\Drivers\\Win98"},
      {"ME", Facts(1, 4, 90, 3000, kX86), "WinME"},
      {"95", Facts(1, 4, 0, 950, kX86), "Win95"},
      {"NT 4.0", Facts(2, 4, 0, 1381, kX86),
       "After installing the SORVI frame grabber and restarting Windows NT, run DEMO to install the SORVIframe "
       "grabber driver.  Use:\n\tSORVI\n\tSORVIOpen/Close\n\tDriver Assistant\n\tInstall SORVI Driver\nand then "
       "restart Windows."},
  };
  for (const Case& c : cases) {
    fake.windowsFacts = c.facts;
    // Clears the cached facts so each case sees its own Windows version.
    inst::ForgetWindowsFacts();
    std::string text = Take(inst::InstallDriver());
    if (c.text.size() == 5) {
      EXPECT_EQ(text.substr(text.size() - 6), "\\" + c.text) << c.label;
    } else {
      EXPECT_EQ(text, c.text) << c.label;
    }
    EXPECT_TRUE(fake.shown.empty()) << c.label;
    EXPECT_TRUE(fake.runs.empty()) << c.label;
  }
}

}  // namespace
