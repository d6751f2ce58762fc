// Where the process may take DLLs from.
#pragma once

namespace inst {

// Restricts the DLL search of the whole process to the system folder; true
// when the system could apply that (SetDefaultDllDirectories), false when
// only the current folder could be taken out or nothing could be done.
bool RestrictDllSearchToSystemFolder();

}  // namespace inst
