#include "shell/dll_search.h"

#include <windows.h>

namespace inst {

// A downloaded installer sits in a folder where anything may lie beside it:
// no DLL is ever taken from the program's own folder or the current one.
// SetDefaultDllDirectories exists from Windows 7 with KB2533623 on; where it
// is missing, SetDllDirectory("") at least takes the current folder out.
bool RestrictDllSearchToSystemFolder() {
  HMODULE kernel = GetModuleHandleA("kernel32");
  if (!kernel) return false;
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryFn = BOOL(WINAPI*)(LPCSTR);
  auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesFn>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
  const bool restricted = setDefault && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32);
  auto setDirectory =
      reinterpret_cast<SetDllDirectoryFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryA")));
  if (setDirectory) setDirectory("");
  return restricted;
}

}  // namespace inst
