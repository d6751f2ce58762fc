// The install state's proposed folders and components, and the command-line
// options that override the folders. Runs once, after the distribution is
// verified and before the wizard's first page.
#pragma once

namespace inst {

// The element after the first element equal to option (exact, case-sensitive)
// that has one after it; null when there is none. argv[0] (the program) is
// compared like any other element.
const char* FindOption(int argc, const char* const* argv, const char* option);

// Proposes each folder of the product on its root (for the sample: Program
// Files, or "C:\Program Files" when the shell names none, + "\ZAMO\KESTO";
// "C:\KESTO" instead where that exists already, where Program Files is no
// folder, and on Windows 95, 98 and Me; and the system folder when it is
// known) and selects it, a component only when it starts selected; then each
// folder's option in argv (argv[0] is the program) overrides it.
void ApplyDefaults(int argc, const char* const* argv);

// Proposes again the folders that lie below another folder, from that
// folder as it stands now.
void ProposeDependentFolders();

}  // namespace inst
