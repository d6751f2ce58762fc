/*
 * Checks the installer pages' texts and folder checks without real dialogs. FakePlatform records
 * each message box shown (text and flags) and takes preset answers, and TempDir supplies real
 * files and folders to probe. The text builders hand back C strings that the test releases with
 * std::free, so Take copies and frees each one. The last test points the global install state at a
 * temporary Windows folder and a chain of installed files to see which earlier DLL copies
 * SearchEarlierDllCopies reports.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/install_state.h"
#include "pages/further_pages.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

std::string Take(char* text) {
  std::string copy = text ? text : "<none>";
  std::free(text);
  return copy;
}

TEST(FurtherPages, Texts) {
  inst::DistributionHeader header{};
  std::snprintf(header.ProductName, sizeof header.ProductName, "DRAV");
  std::snprintf(header.ProductVersion, sizeof header.ProductVersion, "V2.1");
  std::snprintf(header.ProductPlatform, sizeof header.ProductPlatform, "for Windows");
  FakePlatform fake;
  EXPECT_EQ(Take(inst::MakeAllUsersHeading(header)), "Please select whether DRAV V2.1 software is to be installed for:");
  EXPECT_EQ(Take(inst::MakeOnlyMeText("ann")), "Only for myself (\"ann\")");
  // A 256-character user name comes back whole, so the text is not cut off at a small fixed
  // buffer.
  EXPECT_EQ(Take(inst::MakeOnlyMeText(std::string(256, 'u').c_str())),
            "Only for myself (\"" + std::string(256, 'u') + "\")");
  // 3 * 1048576 + 524288 bytes is 3.5 MiB, which the text shows with three decimals as 3.500; the
  // double spaces after Installing and between name and version are part of the expected text.
  EXPECT_EQ(Take(inst::MakeFolderConfirmText("DRAV", "V2.1", 3 * 1048576 + 524288)),
            "Installing  \n\n    DRAV  V2.1\n\nrequiring approximately 3.500 MiByte of space.");
  EXPECT_EQ(Take(inst::MakeStartNowQuestion(header)),
            "Start DRAV for Windows now?\n\nClick 'Yes' to start DRAV now and have it finish the software "
            "setup.\n\nIf you click 'No', DRAV will finish the software setup whenever it is first started.");
  std::string desktop = Take(inst::MakeDesktopQuestion(header));
  // Only the first 45 characters are fixed here: the whole question and the start of the sentence
  // after it.
  EXPECT_EQ(desktop.substr(0, 45), "Create a shortcut to DRAV on the desktop?\n\nCl");
  std::string older = Take(inst::MakeOlderDllNotice("C:\\SDK"));
  EXPECT_NE(older.find("new versions from C:\\SDK; otherwise Windows"), std::string::npos);
}

TEST(FurtherPages, SettingsFolderCompletionAndChecks) {
  FakePlatform fake;
  TempDir temp;
  char text[inst::kPathBufferSize] = "\\Data\\Images\\";
  // A path without a drive gets C: in front and loses its trailing backslash; an empty entry is
  // refused and left empty.
  ASSERT_TRUE(inst::CompleteSettingsFolder(text));
  EXPECT_STREQ(text, "C:\\Data\\Images");
  char empty[inst::kPathBufferSize] = "";
  EXPECT_FALSE(inst::CompleteSettingsFolder(empty));

  // A drive root raises a question asking whether to select another folder: Yes refuses the folder
  // (false) and No accepts it (true), and each call shows one message.
  fake.answers = {inst::kIdYes, inst::kIdNo};
  EXPECT_FALSE(inst::AcceptSettingsFolder("D:\\"));
  EXPECT_TRUE(inst::AcceptSettingsFolder("D:\\"));
  ASSERT_EQ(fake.shown.size(), 2u);
  EXPECT_EQ(fake.shown[0].text, "Use of  the root folder\nis not recommended.\n\nSelect a different folder?");
  temp.Write("file", "x");
  fake.shown.clear();
  // A path that already exists as a file is refused after one message; an existing folder is then
  // accepted.
  EXPECT_FALSE(inst::AcceptSettingsFolder((temp / "file").c_str()));
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0].text, "The 'folder' path entered\nalready exists as a file.\n\nSelect a different folder!");
  EXPECT_TRUE(inst::AcceptSettingsFolder(temp.path().string().c_str()));
}

TEST(FurtherPages, EarlierDllCopiesBelowTheWindowsFolder) {
  FakePlatform fake;
  TempDir temp;
  std::filesystem::create_directories(temp.path() / "system32" / "deep");
  temp.Write("system32/KESTO.DLL", "old");
  temp.Write("system32/deep/kesto.dll", "older");
  temp.Write("system32/other.dll", "x");
  // The test starts from a fresh InstallState and uses the temporary folder as the Windows folder,
  // so any copy found must lie below it.
  inst::g_install = inst::InstallState{};
  std::snprintf(inst::g_install.WindowsFolder, sizeof inst::g_install.WindowsFolder, "%s",
                temp.path().string().c_str());
  char dll[] = "C:\\SDK\\bin\\kesto.dll";
  char text[] = "C:\\SDK\\notes.txt";
  char missing[] = "C:\\SDK\\bin\\none.DLL";
  inst::InstalledFile third = {nullptr, missing};
  inst::InstalledFile second = {&third, text};
  inst::InstalledFile first = {&second, dll};
  inst::g_install.InstalledFiles = &first;
  // The test expects two warnings, both naming kesto.dll: the copies in system32 and
  // system32/deep, found in spite of their different letter case. notes.txt is no DLL, and
  // none.DLL has no copy.
  inst::SearchEarlierDllCopies();
  // g_install is reset before the assertions, so a failing ASSERT cannot leave the global list
  // pointing at these stack entries for later tests.
  inst::g_install = inst::InstallState{};
  ASSERT_EQ(fake.shown.size(), 2u);
  for (const ShownMessage& shown : fake.shown) {
    EXPECT_EQ(shown.text.rfind("A previous copy of\n    kesto.dll\nhas been found at\n    ", 0), 0u) << shown.text;
    EXPECT_EQ(shown.flags, inst::kMbOk | inst::kMbIconExclamation | inst::kMbSystemModal);
  }
}

}  // namespace
