// Where the process may take DLLs from.
#pragma once

namespace inst {

// Restricts the DLL search of the whole process to the system folder; true
// when the system could apply the restriction (SetDefaultDllDirectories).
// Where it could not, only the current folder is taken out, and every
// library that Windows pulls into a window process later by name alone is
// loaded from the system folder, by full path, first (the few that system
// libraries delay-load are loaded so in every case). Runs before the first
// window.
bool RestrictDllSearchToSystemFolder();

// Loads the common controls and registers their window classes. Neither they
// nor the common dialogs are imported: their start-up loads libraries by
// name (the themes among them), which must come after the restriction above.
// False when the library or its entry is missing.
bool InitCommonControlsLate();

}  // namespace inst
