#include "core/reports.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/exit_codes.h"
#include "platform/platform.h"
#include "text/format.h"
#include "core/install_state.h"
#include "core/log.h"
#include "core/product.h"
#include "text/text.h"

namespace inst {

const char kCaption[] = "ZAMO(R) Software Installation";

namespace {

constexpr char kTerminated[] = "Installation terminated.";
constexpr unsigned kReportFlags = kMbOk | kMbIconExclamation | kMbSystemModal;

void (*g_endCleanup)() = nullptr;

// Fatal reports are composed here, not on the stack (the buffer passes the
// stub's frame limit) and not on the heap (a report must work when the heap
// is gone). One thread; a report made during another's cleanup ends the
// process itself, so the buffer is never shared by two live reports.
char g_fatalText[kFatalTextSize];

void RunEndCleanup() {
  void (*cleanup)() = g_endCleanup;
  g_endCleanup = nullptr;  // a fault inside the cleanup must not run it again
  if (cleanup != nullptr) cleanup();
}

[[noreturn]] void End(Ending ending) {
  RunEndCleanup();
  static const char* const kEndings[] = {"installed", "cancelled", "failed", "refused"};
  const int code = ExitCodeFor(ending);
  const bool removed = g_install.Uninstalling && ending == Ending::kCompleted;
  LogLine("end: %s, exit code %d", removed ? "removed" : kEndings[static_cast<int>(ending)], code);
  CloseLog();
  EndProcess(code);
}

// Shows a composed report and ends the process. The cleanup runs first: a
// half-written file must not wait for the user's OK.
[[noreturn]] void ShowAndEnd(const char* text, Ending ending) {
  RunEndCleanup();
  Sys().ShowMessageBox(g_install.MainWindow, text, ProductCaption(), kReportFlags);
  End(ending);
}

}  // namespace

void FatalError(const char* text) {
  char* message = g_fatalText;
  message[0] = '\0';
  if (text) {
    AppendBounded(message, text, kFatalTextSize);
    AppendBounded(message, "\n\n", kFatalTextSize);
  }
  AppendBounded(message, kTerminated, kFatalTextSize);
  ShowAndEnd(message, Ending::kFailed);
}

void FatalSystemError(const char* text) {
  // Every append keeps the text within kFatalTextSize - 1 bytes with its terminator.
  constexpr size_t kLimit = kFatalTextSize - 1;
  char* message = g_fatalText;
  message[0] = '\0';
  if (text) {
    AppendBounded(message, text, kLimit);
    AppendBounded(message, "\n\n", kLimit);
  }
  uint32_t code = Sys().GetLastErrorCode();
  if (code != 0) {
    const size_t start = std::strlen(message);
    Sys().FormatSystemMessage(code, message + start, kLimit - start);
    // System texts end with their own line break, which would show as a
    // stray blank line before ours.
    size_t length = std::strlen(message);
    while (length > start && std::strchr("\r\n ", message[length - 1]) != nullptr) message[--length] = '\0';
    if (length > start) AppendBounded(message, "\n\n", kLimit);
  }
  AppendBounded(message, kTerminated, kLimit);
  ShowAndEnd(message, Ending::kFailed);
}

void ExitMessage(const char* text) { ShowAndEnd(text, Ending::kCompleted); }

void OutOfMemory() { ShowAndEnd("No memory!\n\nInstallation terminated.", Ending::kFailed); }

void QuietExit() { End(Ending::kCompleted); }

void CancelExit() { End(Ending::kCancelled); }

void FailExit(const char* text) { ShowAndEnd(text, Ending::kFailed); }

void RefuseExit(const char* text) {
  Sys().ShowMessageBox(g_install.MainWindow, text, ProductCaption(), kMbOk | kMbSystemModal);
  End(Ending::kRefused);
}

void SetEndCleanup(void (*cleanup)()) { g_endCleanup = cleanup; }

int ShowMessage(unsigned flags, const char* format, ...) {
  char* text = static_cast<char*>(Sys().Allocate(kShowMessageSize));
  if (!text) FatalError("Insufficient memory (err=1).");
  va_list args;
  va_start(args, format);
  int written = FormatInto(text, kShowMessageSize, format, args);
  va_end(args);
  if (written < 0 || written >= static_cast<int>(kShowMessageSize)) {
    std::free(text);
    FatalError("Install error (err=1).");
  }
  int result = Sys().ShowMessageBox(g_install.MainWindow, text, ProductCaption(), flags);
  Sys().SleepMs(5);
  std::free(text);
  return result;
}

bool ConfirmTerminate() {
  return ShowMessage(kMbYesNo | kMbIconQuestion | kMbSystemModal, "Terminate installation?") == kIdYes;
}

}  // namespace inst
