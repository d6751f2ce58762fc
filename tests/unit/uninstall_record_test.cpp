// The record of what was installed: one line per item, formatted and parsed
// back, lines a hostile or damaged record may hold, and appends on real
// files (CR LF on disk, a line a killed run left unfinished).
#include "engine/uninstall_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/install_state.h"
#include "platform/file_time.h"
#include "support/temp_dir.h"

namespace {

using inst::RecordItem;
using inst::RecordKind;

// FormatRecordLine returns the length it wrote, and 0 when nothing was formatted. The string takes
// exactly that many bytes.
std::string Format(const RecordItem& item) {
  char line[400];
  const size_t length = inst::FormatRecordLine(item, line, sizeof line);
  return std::string(line, length);
}

// Every kind goes through a line ending in '\n' and comes back field for field. Text with spaces,
// such as "a b.dll", survives because it is the rest of the line.
TEST(UninstallRecordLine, FormatsAndParsesBack) {
  const RecordItem items[] = {
      {RecordKind::kVersion, 0, 0, 0, "1"},
      {RecordKind::kProduct, 0, 0, 0, "name Sample SDK 2.1"},
      {RecordKind::kFolder, 0, 0, 0, "C:\\Program Files\\Sample"},
      {RecordKind::kFile, 0x1234, 0x01d9c0ffee000000, 0xbeef, "C:\\Program Files\\Sample\\a b.dll"},
      {RecordKind::kFile, 0, 0, 0, "\\\\server\\share\\empty.txt"},
      {RecordKind::kRegistryKey, 0, 0, 0, "HKLM Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sample"},
      {RecordKind::kUninstaller, 0, 0, 0, "C:\\S\\uninstall.exe"},
  };
  for (const RecordItem& item : items) {
    std::string line = Format(item);
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\n');
    RecordItem parsed{};
    ASSERT_TRUE(inst::ParseRecordLine(line.data(), &parsed)) << line;
    EXPECT_EQ(parsed.kind, item.kind);
    EXPECT_EQ(parsed.size, item.size);
    EXPECT_EQ(parsed.time, item.time);
    EXPECT_EQ(parsed.crc, item.crc);
    EXPECT_STREQ(parsed.text, item.text);
  }
  // Size and CRC are written in hex without padding, so 0x1234 becomes "1234". The time is always
  // 16 hex digits, so 0 becomes "0000000000000000".
  EXPECT_EQ(Format(items[3]), "F 1234 01d9c0ffee000000 beef C:\\Program Files\\Sample\\a b.dll\n");
  EXPECT_EQ(Format(items[4]), "F 0 0000000000000000 0 \\\\server\\share\\empty.txt\n");
}

// With 24 bytes of room the result is 0, meaning nothing was formatted.
TEST(UninstallRecordLine, TooSmallRoomGivesNothing) {
  char line[24];
  EXPECT_EQ(inst::FormatRecordLine({RecordKind::kFolder, 0, 0, 0, "C:\\a"}, line, sizeof line), 0u);
}

TEST(UninstallRecordLine, RefusesWhatIsNoSafeItem) {
  const char* const refused[] = {
      "", "\n", "F", "D", "D ", "d C:\\a", "DC:\\a", "D  C:\\a",
      "F 12 0 0", "F 12 0 0 ", "F 12 0 C:\\a", "F 1G 0 0 C:\\a", "F 12 0 12345 C:\\a",
      "F 12345678901234567 0 0 C:\\a", "F -1 0 0 C:\\a", "F 12  0 0 C:\\a", "F AB 0 0 C:\\a",
      // paths: relative, above, devices, wildcards, streams, prefixes
      "D a\\b", "D \\a", "D C:a", "D C:\\", "D C:\\a\\..\\..\\Windows", "D C:\\a\\.", "D C:\\a\\...",
      "D C:\\a\\. \\b", "D C:\\a\\\\b", "D C:\\a\\", "D C:\\nul", "D C:\\a\\CON.txt", "D C:\\a\\com1",
      "S C:\\a\\LPT9.lnk", "D C:\\a\\*", "D C:\\a\\b?", "D C:\\a\\b:stream", "D \\\\?\\C:\\a",
      "D \\\\.\\PhysicalDrive0", "D \\\\server", "D \\\\server\\share", "D C:\\a\\b.", "D C:\\a\\CONIN$", "D C:\\a\\b\x01",
      "D C:\\a\\lpt\xB3.log", "D \\\\ser|ver\\share\\a", "D \\\\server\\con\\a",
      "X ../../etc/passwd", "L C:/a/../b", "R HKCR x\\y", "K HKLM", "K HKLM ", "R hklm x",
  };
  // ParseRecordLine takes a writable buffer, so each text is copied first.
  for (const char* text : refused) {
    std::string line = text;
    RecordItem item{};
    EXPECT_FALSE(inst::ParseRecordLine(line.data(), &item)) << text;
  }
  // "com10", "console" and "..a" are ordinary names, forward slashes are taken, and a UNC path
  // with share and name passes. A registry path may hold "..". The unknown kind Q is accepted.
  const char* const accepted[] = {
      "D C:\\a\\com10", "D C:\\a\\console", "D C:\\a\\..a", "D c:/a/b",
      "D \\\\server\\share\\a", "R HKCU Software\\a\\..\\b", "Q anything to come",
  };
  for (const char* text : accepted) {
    std::string line = text;
    RecordItem item{};
    EXPECT_TRUE(inst::ParseRecordLine(line.data(), &item)) << text;
  }
}

// Parsing must never crash, and any line it accepts must leave non-empty text.
TEST(UninstallRecordLine, AnyBytesParseWithoutHarm) {
  // Every line of up to three bytes from a small alphabet, plus long ones.
  const char alphabet[] = "DF \\:.0a\n";
  // Counts through 9 × 9 × 9 = 729 lines, one base-9 digit per byte.
  for (int n = 0; n < 9 * 9 * 9; ++n) {
    // The alphabet includes '\n', so line ends inside the three bytes are covered too.
    char line[4] = {alphabet[n % 9], alphabet[n / 9 % 9], alphabet[n / 81], '\0'};
    RecordItem item{};
    if (inst::ParseRecordLine(line, &item)) {
      EXPECT_NE(item.text[0], '\0');
    }
  }
  // A 5000-digit size is refused without harm.
  std::string huge = "F " + std::string(5000, 'f') + " 0 0 C:\\a";
  RecordItem item{};
  EXPECT_FALSE(inst::ParseRecordLine(huge.data(), &item));
}

TEST(UninstallRecordLine, FileTimesMatchSecondsSince1970) {
  // 116444736000000000 is 1970-01-01 in FILETIME units, which are 100 ns steps since 1601.
  EXPECT_EQ(inst::FileTimeOfSeconds(0), 116444736000000000u);
  EXPECT_EQ(inst::SecondsOfFileTime(inst::FileTimeOfSeconds(1781000000)), 1781000000);
  // Back to seconds is a division in digits: compare it with the plain one
  // across the range, fractions of a second included.
  for (uint64_t units : {uint64_t{0}, uint64_t{9999999}, uint64_t{10000000}, 116444736000000000u + 12345678,
                         0x01DC5F3A9B2C4D6Eu, 0x7FFFFFFFFFFFFFFFu, 0xFFFFFFFFFFFFFFFFu}) {
    // 11644473600 is the number of seconds from 1601 to 1970. The range runs up to the largest
    // 64-bit value, and values below 10000000 units round down to whole seconds.
    EXPECT_EQ(inst::SecondsOfFileTime(units), static_cast<int64_t>(units / 10000000) - 11644473600) << units;
  }
}

// Points DestFolders[0] at a temporary folder, so the record is written to install.rec there.
class UninstallRecordFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::snprintf(inst::g_install.DestFolders[0], sizeof inst::g_install.DestFolders[0], "%s",
                  temp_.path().string().c_str());
  }
  // Clears the folder, so later tests do not write into a removed directory.
  void TearDown() override { inst::g_install.DestFolders[0][0] = '\0'; }
  std::string Path() const { return (temp_.path() / "install.rec").string(); }
  // Reads the file in binary, so CR LF shows up as it is on disk.
  std::string Bytes() const {
    std::ifstream in(Path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  TempDir temp_;
};

// A missing record file is created. Each appended line ends with CR LF, and the time is padded to
// 16 digits.
TEST_F(UninstallRecordFileTest, AppendsLinesWithCrLf) {
  inst::AppendRecordText(RecordKind::kVersion, "1");
  inst::AppendRecordItem({RecordKind::kFile, 3, 0x10, 0xa, "C:\\a\\b"});
  EXPECT_EQ(Bytes(), "V 1\r\nF 3 0000000000000010 a C:\\a\\b\r\n");
}

// The file ends in the middle of "F 3 00". The first append finishes that line with CR LF before
// writing its own, and the second append adds no extra line end.
TEST_F(UninstallRecordFileTest, LineLeftUnfinishedByAKilledRunIsEndedFirst) {
  std::ofstream(Path(), std::ios::binary) << "V 1\r\nF 3 00";
  inst::AppendRecordText(RecordKind::kFolder, "C:\\a");
  inst::AppendRecordText(RecordKind::kFolder, "C:\\b");
  EXPECT_EQ(Bytes(), "V 1\r\nF 3 00\r\nD C:\\a\r\nD C:\\b\r\n");
}

// DestFolders[0] names a folder that does not exist, so no record is written and the folder is not
// created.
TEST_F(UninstallRecordFileTest, MissingFolderWritesNothing) {
  std::string missing = (temp_.path() / "gone").string();
  std::snprintf(inst::g_install.DestFolders[0], sizeof inst::g_install.DestFolders[0], "%s", missing.c_str());
  inst::AppendRecordText(RecordKind::kFolder, "C:\\a");
  EXPECT_FALSE(std::ifstream(missing + "/install.rec").good());
}

}  // namespace
