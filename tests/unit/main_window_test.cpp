/*
 * Checks the installer window's helpers against independent answers: the banner built from a
 * distribution header, the UTC breakdown of a build time against the C library's gmtime_r, icon
 * tiling that starts at the first visible position against a loop over every position, and the
 * test for a full program path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "shell/main_window.h"
#include "support/fake_platform.h"

namespace {

TEST(Banner, NamesTheDistributionAndItsUtcBuildStamp) {
  FakePlatform fake;
  inst::DistributionHeader header{};
  std::strcpy(header.ProductName, "KESTO");
  std::strcpy(header.ProductVersion, "V3.8");
  std::strcpy(header.ProductPlatform, "for Windows NT/2000/XP/Vista/7/8/10 (32-Bit)");
  header.BuildTime = 1683223344;  // 4 May 2023 18:02:24 UTC
  // MakeBanner returns a string the caller frees with std::free: name, version and platform after
  // "Distribution: ", then the UTC build time as two-digit year, month and day, a dot, then hour,
  // minute and second, each part framed by four blanks.
  char* banner = inst::MakeBanner(header);
  ASSERT_NE(banner, nullptr);
  EXPECT_STREQ(banner,
               "    Distribution: KESTO V3.8 for Windows NT/2000/XP/Vista/7/8/10 (32-Bit)    Build: 230504.180224    ");
  std::free(banner);

  // A zero build time gives no banner at all, not one with a zero stamp.
  header.BuildTime = 0;
  EXPECT_EQ(inst::MakeBanner(header), nullptr);
}

TEST(Banner, UtcBreakdownAgreesWithTheCLibrary) {
  for (uint32_t seconds : {0u, 59u, 86399u, 951782400u /* 2000-02-29 */, 1683223344u, 4107542399u /* 2100-02-28 */,
                           4294967295u}) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm expected{};
    gmtime_r(&t, &expected);
    inst::UtcTime got = inst::BreakDownUtc(seconds);
    EXPECT_EQ(got.year, expected.tm_year + 1900) << seconds;
    EXPECT_EQ(got.month, expected.tm_mon + 1) << seconds;
    EXPECT_EQ(got.day, expected.tm_mday) << seconds;
    EXPECT_EQ(got.hour, expected.tm_hour) << seconds;
    EXPECT_EQ(got.minute, expected.tm_min) << seconds;
    EXPECT_EQ(got.second, expected.tm_sec) << seconds;
  }
}

// Every position the full tiling loop would draw that shows in the window.
std::vector<int> VisibleByFullLoop(int extent, int size) {
  std::vector<int> shown;
  // With extent 984 and icons of 32: 984 / 32 = 30, 984 - 8640 = -7656, halved to -3828, plus 32
  // gives -3796; stepping by 96, the first position with at + 32 > 0 is 44, which FirstVisibleTile
  // must return.
  int origin = size + (extent - 9 * size * (extent / size)) / 2;
  for (int at = origin; at < extent; at += 3 * size) {
    if (at + size > 0) shown.push_back(at);
  }
  return shown;
}

std::vector<int> VisibleFromFirst(int extent, int size) {
  std::vector<int> shown;
  for (int at = inst::FirstVisibleTile(extent, size); at < extent; at += inst::TileStep(size)) shown.push_back(at);
  return shown;
}

TEST(IconTiles, SkippingHiddenPositionsDrawsExactlyWhatTheFullLoopShows) {
  EXPECT_EQ(inst::FirstVisibleTile(1280, 32), 0);
  EXPECT_EQ(inst::FirstVisibleTile(984, 32), 44);
  for (int size : {16, 32, 48}) {
    for (int extent : {0, 1, 15, 31, 32, 100, 640, 984, 1280, 1919, 2560}) {
      EXPECT_EQ(VisibleFromFirst(extent, size), VisibleByFullLoop(extent, size))
          << "extent " << extent << " icon " << size;
    }
  }
}

TEST(ProgramPath, OnlyFullPathsPass) {
  struct Case {
    const char* path;
    bool absolute;
  } cases[] = {
      {"C:\\Downloads\\setup.exe", true}, {"c:/setup.exe", true}, {"\\\\server\\share\\setup.exe", true},
      {"/setup.exe", true},               {"setup.exe", false},   {"C:setup.exe", false},
      {"1:\\setup.exe", false},           {"", false},            {"C", false},
  };
  for (const Case& c : cases) EXPECT_EQ(inst::IsAbsoluteProgramPath(c.path), c.absolute) << c.path;
}

}  // namespace
