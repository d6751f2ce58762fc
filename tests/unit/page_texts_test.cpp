// The texts and rules behind the welcome, notice, warning and notes pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/install_state.h"
#include "format/header.h"
#include "pages/admin_notice.h"
#include "pages/closing_notice.h"
#include "pages/existing_folder.h"
#include "pages/notes.h"
#include "pages/welcome.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"
#include "support/windows_facts.h"

namespace {

// A heap text as a string; the block is freed.
std::string Take(char* text) {
  // Take reports a null text as a test failure but still returns an empty string, so the
  // comparison that follows fails instead of crashing; a non-null text is copied and then freed.
  EXPECT_NE(text, nullptr);
  if (!text) return {};
  std::string copy = text;
  std::free(text);
  return copy;
}

// The built-in product's texts, filled from the distribution's header.
class BuiltInTexts : public ::testing::Test {
 protected:
  // Every test starts from a fresh global install state and leaves one behind, so header fields
  // set in one test, such as the product name or board family, never reach another.
  void SetUp() override { inst::g_install = inst::InstallState{}; }
  void TearDown() override { inst::g_install = inst::InstallState{}; }
  FakePlatform fake;
};

// The expected welcome text shows the header's product name, version and platform joined by single
// spaces, after a doubled space that follows "install".
TEST_F(BuiltInTexts, WelcomeNamesTheDistribution) {
  inst::DistributionHeader& header = inst::g_install.Header;
  std::strcpy(header.ProductName, "KESTO");
  std::strcpy(header.ProductVersion, "V3.8");
  std::strcpy(header.ProductPlatform, "for Windows NT/2000/XP/Vista/7/8/10 (32-Bit)");
  EXPECT_EQ(Take(inst::MakeWelcomeText()),
            "\n\nThanks for purchasing ZAMO(R) imaging products.\n\n\n\n"
            "Let's install  KESTO V3.8 for Windows NT/2000/XP/Vista/7/8/10 (32-Bit) software!");
}

TEST(PageTexts, ChoiceFormTurnsExpressModeOnOnlyForDefaults) {
  EXPECT_EQ(inst::ExpressModeFromChoice(1), 1);  // BST_CHECKED
  EXPECT_EQ(inst::ExpressModeFromChoice(0), 0);  // neither checked: Custom
  EXPECT_EQ(inst::ExpressModeFromChoice(2), 0);  // indeterminate is not a choice
}

TEST(PageTexts, AdminNoticeOnlyWhereRightsAreMissing) {
  struct Case {
    inst::WindowsFacts facts;
    bool administrator;
    bool shown;
  };
  // The Win9x rows never ask for the notice, whatever the administrator flag. The NT rows ask for
  // it exactly when administrator is false, on both the older and the newer version and processor.
  const Case cases[] = {
      {Facts(inst::kPlatformWin9x, 4, 0, 950, inst::kProcessorX86), false, false},
      {Facts(inst::kPlatformWin9x, 4, 10, 1998, inst::kProcessorX86), false, false},
      {Facts(inst::kPlatformWin9x, 4, 90, 3000, inst::kProcessorX86), false, false},
      {Facts(inst::kPlatformNt, 5, 1, 2600, inst::kProcessorX86), false, true},
      {Facts(inst::kPlatformNt, 5, 1, 2600, inst::kProcessorX86), true, false},
      {Facts(inst::kPlatformNt, 10, 0, 19045, inst::kProcessorX64), false, true},
      {Facts(inst::kPlatformNt, 10, 0, 19045, inst::kProcessorX64), true, false},
  };
  FakePlatform fake;
  for (const Case& c : cases) {
    fake.windowsFacts = c.facts;
    fake.administrator = c.administrator;
    // Called after each change to the fake's facts, so every case is judged on its own facts and
    // not on those of an earlier case.
    inst::ForgetWindowsFacts();
    EXPECT_EQ(inst::AdminNoticeNeeded(), c.shown)
        << "version " << c.facts.majorVersion << "." << c.facts.minorVersion << " admin=" << c.administrator;
  }
  EXPECT_EQ(Take(inst::MakeAdminNoticeText()),
            "\n\nThis installation program is not running with Administrator privileges.\n\n"
            "Installation will continue, but may not be successful.In the event of an error, please re-run this "
            "installation program as Administrator.");
}

// Only the start, two inner fragments and the end of the warning are checked. rfind with position
// 0 returns 0 only when the text begins with the given prefix.
TEST(PageTexts, ExistingFolderWarningNamesTheFolder) {
  std::string text = Take(inst::MakeExistingFolderText("C:\\Program Files\\ZAMO\\KESTO"));
  EXPECT_EQ(text.rfind("The folder C:\\Program Files\\ZAMO\\KESTO already exists!\n\nInstalling into a different", 0),
            0u);
  EXPECT_NE(text.find("previous functioning version remains intact.  After"), std::string::npos);
  EXPECT_NE(text.find("Windows Explorer.\n\nClick 'Next'"), std::string::npos);
  EXPECT_TRUE(text.ends_with("or 'Back' to select a different folder.")) << text;
}

TEST_F(BuiltInTexts, ClosingNoticeNamesTheBoardAndTheDriverSite) {
  std::strcpy(inst::g_install.Header.BoardFamily, "SORVI(R)");
  EXPECT_EQ(Take(inst::MakeClosingNoticeText()),
            "After installing the SORVI(R) frame grabber and restarting Windows, the Windows' Device "
            "Manager will ask for the location of a driver.\n\nThe necessary drivers are packaged with "
            "the DRAV application, and are also available at " INST_MAKER_WEB_SITE " .");
  // mkdist build's --board is optional: no board, no sentence about one.
  inst::g_install.Header.BoardFamily[0] = '\0';
  // With an empty board family the whole sentence about the board is dropped, and the driver
  // sentence opens the text.
  EXPECT_EQ(Take(inst::MakeClosingNoticeText()),
            "The necessary drivers are packaged with the DRAV application, and are also available at "
            INST_MAKER_WEB_SITE " .");
}

// The text is split at each '\n'. The piece after the last newline is always kept, even when
// empty, so ten lines means exactly nine newlines.
TEST_F(BuiltInTexts, NotesTextLines) {
  std::string text = Take(inst::MakeNotesText());
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0],
            "Files installed! See \"Library Installation\" in the KESTO 'C' Library Reference Manual for hardware "
            "and software configuration options.");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[5], "KESTO.HTM    \tThe full KESTO Reference Manual.");
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[9], "LUMATRLS.TXT \tUp-to-the minute release notes.");
}

// The fake records each requested open instead of performing it. Each path is the folder and a
// file name joined with a backslash. The two KESTO files are requested in that order even though
// neither exists in the fresh folder.
TEST(PageTexts, NotesFilesOpenTheKestoOnesAlwaysAndLumatOnesWhenPresent) {
  TempDir sdk;
  FakePlatform fake;
  std::vector<std::string>& opened = fake.shellOpens;
  std::string folder = sdk.path().string();
  inst::OpenNotesFiles(folder.c_str(), nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{folder + "\\KESTODST.TXT", folder + "\\KESTORLS.TXT"}));

  sdk.Write("LUMATRLS.TXT", std::string("notes"));
  opened.clear();
  inst::OpenNotesFiles(folder.c_str(), nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{folder + "\\KESTODST.TXT", folder + "\\KESTORLS.TXT",
                                              folder + "\\LUMATRLS.TXT"}));

  // A folder of that name is no notes file.
  std::filesystem::create_directory(sdk.path() / "LUMATDST.TXT");
  opened.clear();
  inst::OpenNotesFiles(folder.c_str(), nullptr);
  // A folder that bears a notes file name leaves the count at three, so that folder is not opened.
  EXPECT_EQ(opened.size(), 3u);
}

}  // namespace
