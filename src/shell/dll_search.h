// Where the process may take DLLs from.
#pragma once

namespace inst {

// Restricts the DLL search of the whole process to the system folder, and
// loads from the system folder, by full path, every library that Windows
// pulls into a window process later by name alone; true when the system
// could apply the restriction (SetDefaultDllDirectories), false when only
// the current folder could be taken out. Runs before the first window.
bool RestrictDllSearchToSystemFolder();

// Loads the common controls and registers their window classes. Neither they
// nor the common dialogs are imported: their start-up loads libraries by
// name (the themes among them), which must come after the restriction above.
// False when the library or its entry is missing.
bool InitCommonControlsLate();

}  // namespace inst
