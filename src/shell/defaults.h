// The install state's proposed folders and components, and the command-line
// options that override the folders. Runs once, after the distribution is
// verified and before the wizard's first page.
#pragma once

namespace inst {

// The element after the first element equal to option (exact, case-sensitive)
// that has one after it; null when there is none. argv[0] (the program) is
// compared like any other element.
const char* FindOption(int argc, const char* const* argv, const char* option);

// Proposes DestFolders[0] (the shell's Program Files folder, or "C:\Program
// Files" when it names none, + "\ZAMO\KESTO"; "C:\KESTO" instead where that
// exists already, where Program Files is no folder, and on Windows 95, 98 and
// Me), selects the SDK component, and the DLL component with the system folder
// when that is known; then "-KESTOSDK" and "-KESTODLL" in argv (argv[0] is the
// program) override the folders.
void ApplyDefaults(int argc, const char* const* argv);

}  // namespace inst
