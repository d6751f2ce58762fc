// The uninstaller: the stub run with /UNINSTALL, as uninstall.exe beside the
// installation (the stub's image alone, no distribution attached). It reads
// install.rec beside itself and removes what the record names
// (engine/uninstall.h): interactively after one question, with one result
// box; with /SILENT or /VERYSILENT without either, into the log.
#pragma once

namespace inst {

// Never returns. Ends with 0 (removed; changed files kept and named), 1602
// (the question answered No), 1603 (no record: nothing removed), 15609 (part
// could not be removed; the record stays for another run) or 1639 (refused
// command line).
[[noreturn]] void RunUninstall(int argc, const char* const* argv, const char* programPath, const char* tempFolder);

// The uninstaller's own file cannot be deleted while it runs. A copy of the
// program in tempFolder waits for this process to end, then deletes the
// uninstaller (only a file with the copy's own bytes) and the listed folders
// that are then empty, deepest first; the system deletes the copy when it
// ends (the one handle to it, opened delete-on-close, is inherited by the
// copy alone). False when the copy cannot be started.
bool StartSelfRemoval(const char* self, const char* const* folders, int folderCount, const char* tempFolder);

// The copy's side: true (after the work) when argv asks for it; the process
// then ends without showing anything.
bool RunSelfRemoval(int argc, const char* const* argv);

}  // namespace inst
