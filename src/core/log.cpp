/*
 * Writes the installation log through one file handle that OpenLog or OpenNewLog sets and CloseLog
 * clears. LogLine formats into a 1024-byte buffer for WriteLine, which adds a UTC stamp built by
 * CivilFrom from the platform clock, folds line breaks and flushes; the event, program and
 * message-box helpers all go through LogLine.
 */
#include "core/log.h"

#include <cstdarg>
#include <cstring>

#include "text/format.h"

namespace inst {

namespace {

PlatformFile* g_log = nullptr;

constexpr size_t kStampLength = 23;  // "YYYY-MM-DD HH:MM:SS.mmm"
constexpr size_t kTextSize = 1024;

// Without a wall clock, every stamp reads as the epoch.
int64_t Now() { return Sys().WallClockMs ? Sys().WallClockMs() : 0; }

struct CivilTime {
  int year, month, day, hour, minute, second, millisecond;
};

// The proleptic Gregorian calendar from days since 1970-01-01 (eras of
// 400 years, March-based years so that the leap day comes last).
CivilTime CivilFrom(int64_t milliseconds) {
  if (milliseconds < 0) milliseconds = 0;
  const int64_t days = milliseconds / 86400000;
  const int64_t inDay = milliseconds % 86400000;
  // Shifting by 719468 puts day 0 at 0000-03-01. For example, 0 ms gives era 4, dayOfEra 135080,
  // yearOfEra 369, dayOfYear 306 and monthIndex 10, which is 1970-01-01.
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  CivilTime t;
  t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(inDay / 3600000);
  t.minute = static_cast<int>(inDay / 60000 % 60);
  t.second = static_cast<int>(inDay / 1000 % 60);
  t.millisecond = static_cast<int>(inDay % 1000);
  return t;
}

void WriteLine(const char* text) {
  // The buffer holds the stamp, one blank, up to 1024 text bytes and CRLF; the copy loop stops two
  // bytes short so CR and LF always fit.
  char line[kStampLength + 1 + kTextSize + 2];
  FormatUtcStamp(Now(), line);
  size_t length = kStampLength;
  // This blank overwrites the terminator that FormatUtcStamp left at index 23.
  line[length++] = ' ';
  bool inBreak = false;
  for (const char* p = text; *p != '\0' && length < sizeof line - 2; ++p) {
    const bool lineBreak = *p == '\r' || *p == '\n';
    if (!lineBreak) {
      line[length++] = *p;
    } else if (!inBreak) {
      line[length++] = ' ';
    }
    inBreak = lineBreak;
  }
  line[length++] = '\r';
  line[length++] = '\n';
  Sys().Write(g_log, line, length);
  if (Sys().FlushFile) Sys().FlushFile(g_log);
}

}  // namespace

void FormatUtcStamp(int64_t milliseconds, char stamp[24]) {
  const CivilTime t = CivilFrom(milliseconds);
  FormatBuffer(stamp, 24, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
               t.second, t.millisecond);
}

bool OpenLog(const char* path) {
  CloseLog();
  g_log = Sys().CreateForWrite(path);
  return g_log != nullptr;
}

bool OpenNewLog(const char* folder, char* path) {
  CloseLog();
  const CivilTime t = CivilFrom(Now());
  const size_t folderLength = std::strlen(folder);
  // A backslash is added when the folder is empty or does not end in a slash.
  const bool separated = folderLength > 0 && (folder[folderLength - 1] == '\\' || folder[folderLength - 1] == '/');
  // The bare name is tried first, then -2 to -9, until CreateNew succeeds; a name that does not
  // fit kLogPathSize ends the attempts at once.
  for (int attempt = 1; attempt <= 9 && !g_log; ++attempt) {
    char suffix[3] = {'-', static_cast<char>('0' + attempt), '\0'};
    if (!FormatBuffer(path, kLogPathSize, "%s%ssetup-%04d%02d%02d-%02d%02d%02d%s.log", folder,
                      separated ? "" : "\\", t.year, t.month, t.day, t.hour, t.minute, t.second,
                      attempt == 1 ? "" : suffix)) {
      return false;
    }
    g_log = Sys().CreateNew(path);
  }
  return g_log != nullptr;
}

bool LogIsOpen() { return g_log != nullptr; }

void CloseLog() {
  if (g_log) Sys().Close(g_log);
  g_log = nullptr;
}

void LogLine(const char* format, ...) {
  if (!g_log) return;
  char text[kTextSize];
  va_list args;
  va_start(args, format);
  const int written = FormatInto(text, sizeof text, format, args);
  va_end(args);
  // Forcing the last byte to a terminator keeps an overflowing or failed format usable, cut at
  // 1023 characters.
  if (written < 0 || static_cast<size_t>(written) >= sizeof text) text[sizeof text - 1] = '\0';
  WriteLine(text);
}

void LogEventLine(LogEvent event, const char* subject) {
  // This table is indexed by the LogEvent value, so its order must follow the enum's.
  static const char* const kWords[] = {
      "made folder ", "wrote ", "replaced ", "skipped ", "purged ", "made shortcut ", "set registry value ",
  };
  LogLine("%s%s", kWords[static_cast<int>(event)], subject);
}

void LogProgram(const char* commandLine, uint32_t exitCode) {
  LogLine("ran %s: exit code %u", commandLine, static_cast<unsigned>(exitCode));
}

int LogMessageBox(WindowHandle, const char* text, const char*, unsigned flags) {
  LogLine("message: %s", text);
  // The low four bits select the button set; any other set answers OK.
  switch (flags & 0xF) {
    case kMbYesNo:
      return kIdNo;
    case kMbOkCancel:
      return kIdCancel;
    default:
      return kIdOk;
  }
}

}  // namespace inst
