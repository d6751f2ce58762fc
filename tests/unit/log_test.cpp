// The installation log: stamped lines, written out as they happen, a default
// name that never replaces a file, and the message boxes of unattended runs.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/log.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

constexpr int64_t kSomeMorning = 1797418519123;  // 2026-12-16 10:55:19.123 UTC

// Binary mode keeps the "\r\n" line ends exactly as written, with no translation.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cases cover the epoch, the leap day 2000-02-29, and 2100-03-01, which comes straight after
// February 28 because 2100 is not a leap year.
TEST(Log, StampsInUtcAcrossCalendarEdges) {
  struct Case {
    int64_t milliseconds;
    const char* want;
  };
  const Case cases[] = {
      {0, "1970-01-01 00:00:00.000"},
      {951825600000, "2000-02-29 12:00:00.000"},
      {kSomeMorning, "2026-12-16 10:55:19.123"},
      {4107628799999, "2100-03-01 23:59:59.999"},
  };
  for (const Case& c : cases) {
    // The 23 stamp characters plus the terminator fill the 24-byte buffer.
    char stamp[24];
    inst::FormatUtcStamp(c.milliseconds, stamp);
    EXPECT_STREQ(stamp, c.want);
  }
}

TEST(Log, EachLineIsOnDiskBeforeTheNextAndOneEventStaysOneLine) {
  FakePlatform fake;
  TempDir temp;
  const std::string path = temp / "install.log";
  inst::LogLine("before the log is open");  // nothing, and no fault
  fake.wallClockMs = kSomeMorning;
  ASSERT_TRUE(inst::OpenLog(path.c_str()));
  inst::LogLine("start %s", "setup.exe /VERYSILENT");
  EXPECT_EQ(ReadText(path), "2026-12-16 10:55:19.123 start setup.exe /VERYSILENT\r\n");
  // 1.5 seconds later, the stamp reads 10:55:20.623 on every following line.
  fake.wallClockMs += 1500;
  inst::LogEventLine(inst::LogEvent::kFileReplaced, "C:\\KESTO\\a.dll");
  inst::LogProgram("\"C:\\x\\devcon.exe\" update", 259);
  // The embedded "\r\n\r\n" collapses to one space in the expected text, so one event stays one
  // line.
  inst::LogLine("message: %s", "Corrupted installation file(s) (err=3).\r\n\r\nInstallation terminated.");
  // A 2000-character message is cut to 1023 characters in the log.
  inst::LogLine("%s", std::string(2000, 'x').c_str());
  EXPECT_EQ(ReadText(path),
            "2026-12-16 10:55:19.123 start setup.exe /VERYSILENT\r\n"
            "2026-12-16 10:55:20.623 replaced C:\\KESTO\\a.dll\r\n"
            "2026-12-16 10:55:20.623 ran \"C:\\x\\devcon.exe\" update: exit code 259\r\n"
            "2026-12-16 10:55:20.623 message: Corrupted installation file(s) (err=3). Installation terminated.\r\n"
            "2026-12-16 10:55:20.623 " + std::string(1023, 'x') + "\r\n");
  inst::CloseLog();
  EXPECT_FALSE(inst::LogIsOpen());
  // Once the log is closed, lines are dropped rather than appended.
  inst::LogLine("after the end");
  EXPECT_EQ(ReadText(path).find("after the end"), std::string::npos);
}

// The name comes from the wall clock as setup-YYYYMMDD-HHMMSS.log. If that file exists, a "-2"
// suffix is tried instead.
TEST(Log, TheDefaultNameIsNewAndNeverReplacesAFile) {
  FakePlatform fake;
  TempDir temp;
  fake.wallClockMs = kSomeMorning;
  temp.Write("setup-20261216-105519.log", "someone else's");
  char path[inst::kLogPathSize];
  const std::string folder = temp.path().string() + "/";
  ASSERT_TRUE(inst::OpenNewLog(folder.c_str(), path));
  EXPECT_EQ(std::string(path), temp / "setup-20261216-105519-2.log");
  inst::LogLine("mine");
  inst::CloseLog();
  EXPECT_EQ(ReadText(temp / "setup-20261216-105519.log"), "someone else's");
  EXPECT_NE(ReadText(path).find(" mine\r\n"), std::string::npos);
  // Without a trailing separator the folder gets one.
  ASSERT_TRUE(inst::OpenNewLog(temp.path().string().c_str(), path));
  inst::CloseLog();
  EXPECT_EQ(std::string(path), temp.path().string() + "\\setup-20261216-105519-3.log");
}

// In unattended runs, no box is shown (fake.shown stays empty). OK boxes answer OK, yes/no boxes
// answer No, and OK/Cancel boxes answer Cancel. Each box logs one "message:" line, three in all
// here.
TEST(Log, UnattendedMessageBoxesAreLoggedAndAnswerTheCautiousWay) {
  FakePlatform fake;
  TempDir temp;
  const std::string path = temp / "boxes.log";
  ASSERT_TRUE(inst::OpenLog(path.c_str()));
  struct Case {
    unsigned flags;
    int answer;
  };
  const Case cases[] = {
      {inst::kMbOk | inst::kMbIconExclamation | inst::kMbSystemModal, inst::kIdOk},
      {inst::kMbYesNo | inst::kMbIconQuestion | inst::kMbSystemModal, inst::kIdNo},
      {inst::kMbOkCancel | inst::kMbSystemModal, inst::kIdCancel},
  };
  for (const Case& c : cases) EXPECT_EQ(inst::LogMessageBox(nullptr, "Select a different folder?", "t", c.flags), c.answer);
  inst::CloseLog();
  EXPECT_TRUE(fake.shown.empty());
  const std::string text = ReadText(path);
  size_t count = 0;
  for (size_t at = text.find("message: Select a different folder?\r\n"); at != std::string::npos;
       at = text.find("message: Select", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 3u);
}

}  // namespace
