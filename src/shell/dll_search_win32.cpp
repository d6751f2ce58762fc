#include "shell/dll_search.h"

#include <windows.h>

#include <cstring>

namespace inst {

namespace {

// Libraries that are no KnownDLL on some Windows from XP to 11 and that the
// system itself loads by name into this process after start: the themes and
// window composition for the first window, the version and crypto helpers,
// the profile and property libraries of the common file dialog and the
// folder picker, the shim engine. Once a library of a name is loaded, later
// loads by that name take it whatever the search order says; so loading
// each from the system folder first closes the program's own folder to them
// where the search cannot be restricted (XP, Vista, 7 without KB2533623).
// Where it can, the restriction covers them, and these loads (about a fifth
// of a second under Wine) are left out. A name that a Windows lacks simply
// fails to load.
constexpr const char* kLazySystemLibraries[] = {
    "uxtheme.dll",  "dwmapi.dll",  "version.dll",   "cryptbase.dll", "cryptsp.dll",  "rsaenh.dll",
    "userenv.dll",  "profapi.dll", "propsys.dll",   "apphelp.dll",   "sspicli.dll",  "secur32.dll",
    "ntmarta.dll",  "oleacc.dll",  "linkinfo.dll",  "ntshrui.dll",   "cscapi.dll",   "srvcli.dll",
    "netutils.dll", "mpr.dll",     "wtsapi32.dll",  "winsta.dll",    "dbghelp.dll",
    "kernel.appcore.dll", "windows.storage.dll", "wintypes.dll", "textinputframework.dll",
    "coremessaging.dll",  "coreuicomponents.dll", "explorerframe.dll", "duser.dll", "dui70.dll",
    "windowscodecs.dll",  "thumbcache.dll", "edputil.dll", "urlmon.dll", "iertutil.dll", "wininet.dll",
    "powrprof.dll", "umpdc.dll", "bcrypt.dll", "msasn1.dll", "wintrust.dll", "crypt32.dll",
    "shfolder.dll", "samcli.dll", "samlib.dll", "xmllite.dll", "dwrite.dll", "riched20.dll",
    "winspool.drv", "compstui.dll", "actxprxy.dll", "uiautomationcore.dll", "imm32.dll",
};

// Libraries that a system library loads through its delay-load imports,
// which not every loader searches by the restricted order (Wine takes the
// themes library's msimg32 from the program's folder even so): loaded from
// the system folder first in every case.
constexpr const char* kDelayLoadedSystemLibraries[] = {"msimg32.dll"};

void LoadFromSystemFolder(const char* name) {
  char path[MAX_PATH];
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + 1 + std::strlen(name) >= MAX_PATH) return;
  path[length] = '\\';
  std::strcpy(path + length + 1, name);
  // The library's own dependencies are then searched in its folder first.
  LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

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
  // The error mode keeps a library that a Windows lacks from asking the user.
  const UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  for (const char* name : kDelayLoadedSystemLibraries) LoadFromSystemFolder(name);
  if (!restricted) {
    for (const char* name : kLazySystemLibraries) LoadFromSystemFolder(name);
  }
  SetErrorMode(errorMode);
  return restricted;
}

bool InitCommonControlsLate() {
  // By name: the manifest's side-by-side binding picks version 6.
  HMODULE controls = LoadLibraryA("comctl32.dll");
  if (!controls) return false;
  using InitFn = void(WINAPI*)();
  auto init = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(controls, "InitCommonControls")));
  if (init) init();
  return init != nullptr;
}

}  // namespace inst
