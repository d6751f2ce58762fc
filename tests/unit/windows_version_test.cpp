/*
 * Checks Windows release detection against a decision table. Each case builds a WindowsFacts value
 * by hand, and the test compares every release predicate, IsRelease, the display name and the
 * folder-id pair with the case's expected row. Further tests cover the processor questions and
 * matching folder names to the running release. They also cover the overloads without arguments,
 * which ask the platform once a version is obtained, ask again while none is, and ask for the
 * administrator answer on every call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/windows_facts.h"
#include "winsvc/windows_version.h"

namespace {

using inst::WindowsFacts;
using inst::WindowsRelease;

constexpr uint16_t kX86 = inst::kProcessorX86;
constexpr uint16_t kX64 = inst::kProcessorX64;
constexpr uint16_t kArm64 = inst::kProcessorArm64;
// Used as the release of cases where no single release predicate should be true; no loop index
// equals it, so only the group rows can hold.
constexpr int kNone = -1;  // no exclusive release holds

// One row of the decision table: the facts given, the release index expected to hold, the two wide
// group flags, the expected name and the expected folder-id pair.
struct ReleaseCase {
  const char* label;
  WindowsFacts facts;
  int release;  // the WindowsRelease that holds, or kNone
  bool win8To11;
  bool win8To11x64;
  const char* name;
  const char* firstId;  // null when no release holds
  // Null also when the release has a single id, as for 95, 98, ME, NT 4.0 and 2000.
  const char* secondId;
};

// Turns a release into the index the table loop compares against, so that the loop counter i can
// stand for WindowsRelease i.
int R(WindowsRelease release) { return static_cast<int>(release); }

// Every predicate of one case, by name, so a failure says which one.
std::vector<std::pair<const char*, bool>> AllPredicates(const WindowsFacts& f) {
  // DecisionTable reads entry i as the predicate for release i, so the order here has to follow
  // WindowsRelease up to kReleaseRowCount; moving or adding an entry without the enum would test
  // the wrong predicate under the wrong name.
  return {
      {"IsWin95", inst::IsWin95(f)},
      {"IsWin98", inst::IsWin98(f)},
      {"IsWinME", inst::IsWinME(f)},
      {"IsWinNT4", inst::IsWinNT4(f)},
      {"IsWin2000", inst::IsWin2000(f)},
      {"IsWinXP", inst::IsWinXP(f)},
      {"IsWinServer2003", inst::IsWinServer2003(f)},
      {"IsWinXP64", inst::IsWinXP64(f)},
      {"IsWinVista", inst::IsWinVista(f)},
      {"IsWinVista64", inst::IsWinVista64(f)},
      {"IsWin7", inst::IsWin7(f)},
      {"IsWin7x64", inst::IsWin7x64(f)},
      {"IsWin8", inst::IsWin8(f)},
      {"IsWin8x64", inst::IsWin8x64(f)},
      {"IsWin10", inst::IsWin10(f)},
      {"IsWin10x64", inst::IsWin10x64(f)},
      {"IsWin11x64", inst::IsWin11x64(f)},
      {"IsWin8To11", inst::IsWin8To11(f)},
      {"IsWin8To11x64", inst::IsWin8To11x64(f)},
  };
}

// The cases read Facts as platform, major, minor, build, processor, with an optional last field
// that is 0 when no version record was obtained. Examples: 5.2 on x86 is Server 2003, but on x64
// it is XP 64-Bit. 6.3 is reported as 8. With 10.0 on x64, build 21999 is 10 and 22000 is 11,
// while x86 stays 10 at any build. ARM64, platform 3 and majors outside the list match nothing.
const ReleaseCase kCases[] = {
    {"95", Facts(1, 4, 0, 950, kX86), R(WindowsRelease::Win95), false, false, "Windows 95", "Win95", nullptr},
    {"98", Facts(1, 4, 10, 1998, kX86), R(WindowsRelease::Win98), false, false, "Windows 98", "Win98", nullptr},
    {"98 SE", Facts(1, 4, 10, 2222, kX86), R(WindowsRelease::Win98), false, false, "Windows 98", "Win98",
     nullptr},
    {"98 minor 89", Facts(1, 4, 89, 0, kX86), R(WindowsRelease::Win98), false, false, "Windows 98", "Win98",
     nullptr},
    {"ME", Facts(1, 4, 90, 3000, kX86), R(WindowsRelease::WinME), false, false, "Windows ME", "WinME", nullptr},
    {"NT 4.0", Facts(2, 4, 0, 1381, kX86), R(WindowsRelease::WinNT4), false, false, "Windows NT", "WinNT",
     nullptr},
    {"NT 4.0 on another processor", Facts(2, 4, 0, 1381, 1), R(WindowsRelease::WinNT4), false, false,
     "Windows NT", "WinNT", nullptr},
    {"2000", Facts(2, 5, 0, 2195, kX86), R(WindowsRelease::Win2000), false, false, "Windows 2000", "Win2K",
     nullptr},
    {"2000 on Itanium", Facts(2, 5, 0, 2195, 6), R(WindowsRelease::Win2000), false, false, "Windows 2000",
     "Win2K", nullptr},
    {"XP", Facts(2, 5, 1, 2600, kX86), R(WindowsRelease::WinXP), false, false, "Windows XP", "WinXP",
     "WinXP64"},
    {"5.1 on x64 exists nowhere", Facts(2, 5, 1, 2600, kX64), kNone, false, false, "Windows ???", nullptr,
     nullptr},
    {"Server 2003", Facts(2, 5, 2, 3790, kX86), R(WindowsRelease::WinServer2003), false, false,
     "Windows Server 2003", "WinXP", "WinXP64"},
    {"Server 2003 x64 is XP 64-Bit", Facts(2, 5, 2, 3790, kX64), R(WindowsRelease::WinXP64), false, false,
     "Windows XP 64-Bit", "WinXP", "WinXP64"},
    {"Vista", Facts(2, 6, 0, 6002, kX86), R(WindowsRelease::WinVista), false, false, "Windows Vista 32-Bit",
     "WinVS", "WinVSx64"},
    {"Vista x64", Facts(2, 6, 0, 6002, kX64), R(WindowsRelease::WinVista64), false, false,
     "Windows Vista 64-Bit", "WinVS", "WinVSx64"},
    {"7", Facts(2, 6, 1, 7601, kX86), R(WindowsRelease::Win7), false, false, "Windows 7 32-Bit", "Win7",
     "Win7x64"},
    {"Server 2008 R2 is 7 x64", Facts(2, 6, 1, 7601, kX64), R(WindowsRelease::Win7x64), false, false,
     "Windows 7 64-Bit", "Win7", "Win7x64"},
    {"8", Facts(2, 6, 2, 9200, kX86), R(WindowsRelease::Win8), true, false, "Windows 8 32-Bit", "Win8",
     "Win8x64"},
    {"8 x64", Facts(2, 6, 2, 9200, kX64), R(WindowsRelease::Win8x64), false, true, "Windows 8 64-Bit", "Win8",
     "Win8x64"},
    {"8.1 through the NT layer", Facts(2, 6, 3, 9600, kX64), R(WindowsRelease::Win8x64), false, true,
     "Windows 8 64-Bit", "Win8", "Win8x64"},
    {"8.1 as 6.2 without the NT layer", Facts(2, 6, 2, 9200, kX64), R(WindowsRelease::Win8x64), false, true,
     "Windows 8 64-Bit", "Win8", "Win8x64"},
    {"8.1 x86 through the NT layer", Facts(2, 6, 3, 9600, kX86), R(WindowsRelease::Win8), true, false,
     "Windows 8 32-Bit", "Win8", "Win8x64"},
    {"6.4 preview", Facts(2, 6, 4, 9841, kX64), kNone, false, false, "Windows ???", nullptr, nullptr},
    {"10", Facts(2, 10, 0, 19045, kX86), R(WindowsRelease::Win10), true, false, "Windows 10 32-Bit", "Win10",
     "Win10x64"},
    {"10 x86 with an 11 build stays 10", Facts(2, 10, 0, 22000, kX86), R(WindowsRelease::Win10), true, false,
     "Windows 10 32-Bit", "Win10", "Win10x64"},
    {"10 x64", Facts(2, 10, 0, 19045, kX64), R(WindowsRelease::Win10x64), false, true, "Windows 10 64-Bit",
     "Win10", "Win10x64"},
    {"10 x64 last build", Facts(2, 10, 0, 21999, kX64), R(WindowsRelease::Win10x64), false, true,
     "Windows 10 64-Bit", "Win10", "Win10x64"},
    {"11 first build", Facts(2, 10, 0, 22000, kX64), R(WindowsRelease::Win11x64), false, true,
     "Windows 11 64-Bit", "Win11", "Win11x64"},
    {"11 23H2", Facts(2, 10, 0, 22631, kX64), R(WindowsRelease::Win11x64), false, true, "Windows 11 64-Bit",
     "Win11", "Win11x64"},
    {"ARM64", Facts(2, 10, 0, 22631, kArm64), kNone, false, false, "Windows ???", nullptr, nullptr},
    {"NT 3.51", Facts(2, 3, 51, 1057, kX86), kNone, false, false, "Windows ???", nullptr, nullptr},
    {"major above 10", Facts(2, 11, 0, 30000, kX64), kNone, false, false, "Windows ???", nullptr, nullptr},
    {"10.1", Facts(2, 10, 1, 30000, kX64), kNone, false, false, "Windows ???", nullptr, nullptr},
    {"unknown platform", Facts(3, 10, 0, 19045, kX64), kNone, false, false, "Windows ???", nullptr, nullptr},
    {"nothing gathered", WindowsFacts{}, kNone, false, false, "Windows ???", nullptr, nullptr},
    // The wide groups do not ask whether a version is known; the releases from 8 on do.
    {"10 x64 fields without a version record", Facts(2, 10, 0, 19045, kX64, 0), kNone, false, true,
     "Windows ???", nullptr, nullptr},
};

// Every case is checked against all rows, not just its own, so a predicate that wrongly holds for
// a neighbouring release also fails.
TEST(WindowsRelease, DecisionTable) {
  for (const ReleaseCase& c : kCases) {
    SCOPED_TRACE(c.label);
    auto predicates = AllPredicates(c.facts);
    for (int i = 0; i < inst::kReleaseRowCount; ++i) {
      // Worked example: for the "8 x64" case the release is Win8x64 and win8To11x64 is set, so
      // rows Win8x64 and Win8To11x64 expect true and every other row false; for "11 first build"
      // Win8To11 stays false because only the x64 group covers 11.
      bool expected = i == c.release || (i == R(WindowsRelease::Win8To11) && c.win8To11) ||
                      (i == R(WindowsRelease::Win8To11x64) && c.win8To11x64);
      EXPECT_EQ(predicates[i].second, expected) << predicates[i].first;
      // IsRelease must agree with the named predicate for the same index, so the enum dispatch and
      // the separate functions cannot drift apart.
      EXPECT_EQ(inst::IsRelease(c.facts, static_cast<WindowsRelease>(i)), expected) << predicates[i].first;
    }
    EXPECT_STREQ(inst::GetWindowsName(c.facts), c.name);
    const inst::WindowsFolderIds* ids = inst::GetWindowsFolderIds(c.facts);
    // A release that holds must give an id pair; a case with no release must give a null pointer,
    // not an empty pair.
    if (c.firstId == nullptr) {
      EXPECT_EQ(ids, nullptr);
    } else {
      ASSERT_NE(ids, nullptr);
      EXPECT_STREQ(ids->first, c.firstId);
      if (c.secondId == nullptr) {
        EXPECT_EQ(ids->second, nullptr);
      } else {
        EXPECT_STREQ(ids->second, c.secondId);
      }
    }
  }
}

// The 64-bit question follows the machine's processor field, not whether the process runs under
// WOW64.
TEST(WindowsRelease, ProcessorQuestionsUseTheMachineNotTheProcess) {
  // The 32-bit installer on 64-bit Windows 10.
  WindowsFacts wow = Facts(2, 10, 0, 19045, kX64);
  // Set after Facts because the builder leaves wow64 clear.
  wow.wow64 = 1;
  EXPECT_TRUE(inst::IsWow64(wow));
  EXPECT_TRUE(inst::Is64BitWindows(wow));
  EXPECT_FALSE(inst::IsNot64BitWindows(wow));
  EXPECT_TRUE(inst::IsWin10x64(wow));
  EXPECT_FALSE(inst::IsWin10(wow));

  WindowsFacts native32 = Facts(2, 10, 0, 19045, kX86);
  EXPECT_FALSE(inst::IsWow64(native32));
  EXPECT_FALSE(inst::Is64BitWindows(native32));
  EXPECT_TRUE(inst::IsNot64BitWindows(native32));

  WindowsFacts arm = Facts(2, 10, 0, 22631, kArm64);
  arm.wow64 = 1;
  EXPECT_TRUE(inst::IsWow64(arm));
  // On ARM64 the process can be under WOW64, yet only an x64 processor counts as 64-bit Windows
  // here.
  EXPECT_FALSE(inst::Is64BitWindows(arm));
  EXPECT_TRUE(inst::IsNot64BitWindows(arm));
}

// A folder suits when its name equals either id of the running release's pair, compared without
// case. When a release holds, any other name counts as foreign, even "Win", "Win7x" or the empty
// string. For "Win7x640" only an exact match counts.
TEST(WindowsRelease, FolderNamesSuitTheRunningReleaseIgnoringCase) {
  struct Case {
    WindowsFacts facts;
    const char* folder;
    bool suits;
    bool foreign;
  };
  const Case cases[] = {
      {Facts(2, 10, 0, 19045, kX64), "Win10", true, false},
      {Facts(2, 10, 0, 19045, kX64), "wIN10X64", true, false},
      {Facts(2, 10, 0, 19045, kX86), "Win10x64", true, false},  // either of the pair
      {Facts(2, 10, 0, 19045, kX64), "Win11x64", false, true},
      {Facts(2, 10, 0, 22000, kX64), "Win11x64", true, false},
      {Facts(2, 10, 0, 22000, kX64), "Win10x64", false, true},
      {Facts(2, 6, 1, 7601, kX64), "Win7x", false, true},  // no prefix matches
      {Facts(2, 6, 1, 7601, kX64), "Win7x640", false, true},
      {Facts(2, 6, 1, 7601, kX64), "Win", false, true},
      {Facts(2, 6, 1, 7601, kX64), "", false, true},
      {Facts(2, 5, 2, 3790, kX86), "winxp64", true, false},
      {Facts(1, 4, 0, 950, kX86), "WIN95", true, false},
      {Facts(1, 4, 0, 950, kX86), "Win98", false, true},
      {Facts(2, 5, 0, 2195, kX86), "win2k", true, false},
      // No release holds: nothing suits, and nothing counts as foreign.
      {Facts(2, 10, 0, 22631, kArm64), "Win11x64", false, false},
      {Facts(2, 10, 0, 22631, kArm64), "Anything", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(inst::GetWindowsName(c.facts)) + " / " + c.folder);
    EXPECT_EQ(inst::FolderSuitsWindows(c.folder, c.facts), c.suits);
    EXPECT_EQ(inst::IsForeignReleaseFolder(c.folder, c.facts), c.foreign);
  }
}

// Five questions after construction cost one platform query; the cache then ignores a later change
// to the fake.
TEST(WindowsFacts, GatheredOnceThroughThePlatform) {
  FakePlatform fake;
  fake.windowsFacts = Facts(2, 10, 0, 22631, kX64);
  EXPECT_TRUE(inst::IsWin11x64());
  EXPECT_STREQ(inst::GetWindowsName(), "Windows 11 64-Bit");
  EXPECT_TRUE(inst::IsWin8To11x64());
  EXPECT_TRUE(inst::FolderSuitsWindows("win11"));
  EXPECT_TRUE(inst::IsForeignReleaseFolder("Win10"));
  EXPECT_EQ(fake.windowsFactQueries, 1);

  // The facts never change once gathered.
  fake.windowsFacts = Facts(1, 4, 0, 950, kX86);
  EXPECT_TRUE(inst::IsWin11x64());
  EXPECT_FALSE(inst::IsWin95());
  EXPECT_EQ(fake.windowsFactQueries, 1);
}

// While the platform reports no version nothing is kept, so each call queries again: two calls
// make 2. Once Windows 7 facts appear, the first call makes 3 and caches them, and
// IsNot64BitWindows adds no query.
TEST(WindowsFacts, GatheredAgainWhileNoVersionWasObtained) {
  FakePlatform fake;  // pretends that no version can be obtained
  EXPECT_STREQ(inst::GetWindowsName(), "Windows ???");
  EXPECT_FALSE(inst::IsWin10x64());
  EXPECT_EQ(fake.windowsFactQueries, 2);

  fake.windowsFacts = Facts(2, 6, 1, 7601, kX86);
  EXPECT_TRUE(inst::IsWin7());
  EXPECT_TRUE(inst::IsNot64BitWindows());
  EXPECT_EQ(fake.windowsFactQueries, 3);
}

// Flipping the fake between calls changes the answer, which shows this question is not cached with
// the version facts.
TEST(WindowsFacts, AdministratorIsAskedOnEveryCall) {
  FakePlatform fake;
  EXPECT_FALSE(inst::IsAdministrator());
  fake.administrator = true;
  EXPECT_TRUE(inst::IsAdministrator());
}

TEST(WindowsFacts, PosixBackendKnowsNoWindows) {
  // Cleared before so that facts cached by an earlier test do not answer here, and after so that
  // nothing learned here leaks on. Without a FakePlatform the calls reach the build's own backend,
  // which reports no release.
  inst::ForgetWindowsFacts();
  EXPECT_STREQ(inst::GetWindowsName(), "Windows ???");
  EXPECT_FALSE(inst::IsWin8To11x64());
  EXPECT_FALSE(inst::IsWow64());
  EXPECT_FALSE(inst::IsAdministrator());
  inst::ForgetWindowsFacts();
}

}  // namespace
