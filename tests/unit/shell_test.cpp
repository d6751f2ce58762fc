/*
 * Checks shell folder lookup, the folder browser and shell open against a FakePlatform. Each test
 * declares the fake first and fills its maps, and the inst calls that follow answer from those
 * entries. Returned strings are heap copies that Take frees.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/fake_platform.h"
#include "winsvc/shell.h"

namespace {

// Turns an owned heap string into a std::string and frees it. A null result becomes "<null>", so
// EXPECT_EQ can compare an absent folder like any other.
std::string Take(char* text) {
  if (text == nullptr) return "<null>";
  std::string copy(text);
  std::free(text);
  return copy;
}

// ProgramFiles is in both maps and comes back as "C:\\Program Files", not "D:\\Not This".
// CommonPrograms is only in the second map and is still found there. Programs is in neither map,
// so the result is null.
TEST(SpecialFolder, AsksTheSecondLibraryOnlyWhenTheFirstGivesNothing) {
  FakePlatform fake;
  fake.shell32Folders[inst::kCsidlProgramFiles] = "C:\\Program Files";
  fake.shFolderFolders[inst::kCsidlProgramFiles] = "D:\\Not This";
  fake.shFolderFolders[inst::kCsidlCommonPrograms] = "C:\\ProgramData\\Start Menu\\Programs";
  EXPECT_EQ(Take(inst::GetSpecialFolder(inst::kCsidlProgramFiles)), "C:\\Program Files");
  EXPECT_EQ(Take(inst::GetSpecialFolder(inst::kCsidlCommonPrograms)), "C:\\ProgramData\\Start Menu\\Programs");
  EXPECT_EQ(Take(inst::GetSpecialFolder(inst::kCsidlPrograms)), "<null>");
}

// Clearing both lookup entries in the fake's table gives null even though the first map holds the
// folder.
TEST(SpecialFolder, ABackendWithoutAShellKnowsNoFolder) {
  FakePlatform fake;
  fake.table.ShellSpecialFolderPath = nullptr;
  fake.table.ShellFolderPath = nullptr;
  fake.shell32Folders[inst::kCsidlProgramFiles] = "C:\\Program Files";
  EXPECT_EQ(Take(inst::GetSpecialFolder(inst::kCsidlProgramFiles)), "<null>");
}

// A 400-character folder comes back cut to kShellPathSize - 1 characters, which leaves the last
// byte for the terminator.
TEST(SpecialFolder, AFolderThatFillsTheWholeBufferIsCutToItsLastByte) {
  FakePlatform fake;
  fake.shell32Folders[inst::kCsidlDesktopFolder] = std::string(400, 'x');
  EXPECT_EQ(Take(inst::GetSpecialFolder(inst::kCsidlDesktopFolder)), std::string(inst::kShellPathSize - 1, 'x'));
}

// With no allocations left the copy fails quietly: null comes back and no message is shown.
TEST(SpecialFolder, NoMemoryForTheCopyGivesNothing) {
  FakePlatform fake;
  fake.shell32Folders[inst::kCsidlProgramFiles] = "C:\\Program Files";
  fake.allocationsLeft = 0;
  EXPECT_EQ(Take(inst::GetSpecialFolder(inst::kCsidlProgramFiles)), "<null>");
  EXPECT_TRUE(fake.shown.empty());
}

// Owner, caption, prompt and initial folder reach the fake unchanged. Once browseAnswer is reset,
// the result is null.
TEST(BrowseForFolder, PassesItsSettingsAndReturnsTheChoice) {
  FakePlatform fake;
  int ownerTag = 0;
  fake.browseAnswer = "E:\\Chosen";
  EXPECT_EQ(Take(inst::BrowseForFolder(&ownerTag, "Caption", "Prompt", "C:\\Start")), "E:\\Chosen");
  ASSERT_EQ(fake.browses.size(), 1u);
  EXPECT_EQ(fake.browses[0].owner, &ownerTag);
  EXPECT_EQ(fake.browses[0].caption, "Caption");
  EXPECT_EQ(fake.browses[0].prompt, "Prompt");
  EXPECT_EQ(fake.browses[0].initialFolder, "C:\\Start");

  fake.browseAnswer.reset();
  EXPECT_EQ(Take(inst::BrowseForFolder(nullptr, "Caption", "Prompt", "C:\\Start")), "<null>");
}

// The path reaches the shell unchanged, and the owner may be null.
TEST(OpenWithShell, HandsThePathToTheShell) {
  FakePlatform fake;
  inst::OpenWithShell(nullptr, "C:\\Group");
  ASSERT_EQ(fake.shellOpens.size(), 1u);
  EXPECT_EQ(fake.shellOpens[0], "C:\\Group");
}

}  // namespace
