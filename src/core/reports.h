// Every report is a system-modal message box owned by the main window and
// captioned with the product's caption. Fatal reports end the process where
// the fault is found; every end takes its exit code from ExitCodeFor
// (core/exit_codes.h).
#pragma once

namespace inst {

// The built-in caption, "ZAMO(R) Software Installation"; a product may
// name its own (ProductCaption, core/product.h).
extern const char kCaption[];

constexpr unsigned kFatalTextSize = 4160;   // FatalError / FatalSystemError buffer
constexpr unsigned kShowMessageSize = 1024;  // ShowMessage: at most 1023 characters

// Work that must not outlive a fatal end (a half-written file): run once by
// every report that ends the process, and by QuietExit, before anything is
// shown. One at a time; null removes it.
void SetEndCleanup(void (*cleanup)());

// text + blank line + "Installation terminated."; without text the last alone.
[[noreturn]] void FatalError(const char* text);
// As FatalError, with the system's text for the last error code between; the
// system text's own line end is left out.
[[noreturn]] void FatalSystemError(const char* text);
// The closing message of a completed installation, shown as it is, then ends.
[[noreturn]] void ExitMessage(const char* text);
[[noreturn]] void OutOfMemory();
// Ends a completed installation without a message.
[[noreturn]] void QuietExit();
// Ends the run the user chose to terminate, without a further message.
[[noreturn]] void CancelExit();
// Shows text as a failure's report, as it is (an uninstall's), and ends.
[[noreturn]] void FailExit(const char* text);
// Shows text (the help, or why the command line was refused) and ends
// before anything began.
[[noreturn]] void RefuseExit(const char* text);

// Formats and shows a message box; returns its result (kIdOk, kIdYes, ...).
int ShowMessage(unsigned flags, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// "Terminate installation?" -- true when answered Yes.
bool ConfirmTerminate();

}  // namespace inst
