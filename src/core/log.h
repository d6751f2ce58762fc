// The installation log: one line per event, time-stamped in UTC
// ("2026-12-16 10:55:19.123 text"), each written and handed to the system
// as it happens, so that a killed run leaves what it did. Off until a log
// is opened; every call is then a no-op. Line breaks inside a text become
// blanks: one event, one line. Callers never pass secrets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace inst {

// What the engine and the steps report; the log words each kind.
enum class LogEvent : int {
  kFolderMade,
  kFileWritten,   // a new file
  kFileReplaced,  // an earlier file of that name
  kFileSkipped,   // left as it was
  kFilePurged,
  kShortcutMade,
  kRegistryValue,  // "key\name = value"
};

// Creates (or empties) the file at path; false when it cannot.
bool OpenLog(const char* path);
// A new file in folder named "setup-YYYYMMDD-HHMMSS.log" (the clock's
// UTC time; "-2" to "-9" before ".log" when the name is taken), never
// replacing anything; its path into path (kLogPathSize bytes). False when
// none can be made.
constexpr size_t kLogPathSize = 300;
bool OpenNewLog(const char* folder, char* path);
bool LogIsOpen();
void CloseLog();

// printf-style; a longer line is cut at 1023 characters.
void LogLine(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void LogEventLine(LogEvent event, const char* subject);
// An outside program's run and its exit code.
void LogProgram(const char* commandLine, uint32_t exitCode);

// The message box of an unattended run, with the seam's signature: the
// text goes to the log and nobody is asked. OK answers OK; a question
// answers No; OK/Cancel answers Cancel.
int LogMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned flags);

// "YYYY-MM-DD HH:MM:SS.mmm" for milliseconds since 1970-01-01 UTC into
// stamp (24 bytes).
void FormatUtcStamp(int64_t milliseconds, char stamp[24]);

}  // namespace inst
