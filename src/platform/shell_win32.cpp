// The Win32 backend's shell members. The shell libraries are loaded by name
// from the system folder (start-up restricts the DLL search to it), and the
// exports that older releases lack are looked up at run time.
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>

#include <cstring>

#include "platform/shell_backend.h"

namespace inst {

namespace {

template <typename Function>
Function LookUp(HMODULE library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// COM for the calling thread for one operation: every way out of the
// operation uninitialises what its entry initialised.
struct ComScope {
  bool initialised;
  ComScope() : initialised(SUCCEEDED(CoInitialize(nullptr))) {}
  ~ComScope() {
    if (initialised) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
};

struct BrowseSettings {
  const char* caption;
  const char* initialFolder;
};

int CALLBACK BrowseCallback(HWND dialog, UINT message, LPARAM item, LPARAM data) {
  const BrowseSettings* settings = reinterpret_cast<const BrowseSettings*>(data);
  if (message == BFFM_INITIALIZED) {
    if (settings->caption) SetWindowTextA(dialog, settings->caption);
    if (settings->initialFolder)
      SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(settings->initialFolder));
  } else if (message == BFFM_SELCHANGED) {
    char path[MAX_PATH];
    if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(item), path))
      SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
  }
  return 0;
}

}  // namespace

bool Win32ShellSpecialFolderPath(int csidl, char* buffer) {
  HMODULE library = LoadLibraryA("SHELL32");
  if (!library) return false;
  using Fn = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
  bool found = false;
  if (Fn fn = LookUp<Fn>(library, "SHGetSpecialFolderPathA")) found = fn(nullptr, buffer, csidl, FALSE) != FALSE;
  FreeLibrary(library);
  return found;
}

bool Win32ShellFolderPath(int csidl, char* buffer) {
  HMODULE library = LoadLibraryA("SHFOLDER");
  if (!library) return false;
  using Fn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
  bool found = false;
  if (Fn fn = LookUp<Fn>(library, "SHGetFolderPathA")) found = fn(nullptr, csidl, nullptr, 0, buffer) == 0;
  FreeLibrary(library);
  return found;
}

bool Win32ShellBrowseFolder(WindowHandle owner, const char* caption, const char* prompt, const char* initialFolder,
                            char* buffer) {
  // The folder picker hosts shell objects, so it runs with COM initialised.
  ComScope com;
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator)) || !allocator) return false;
  BrowseSettings settings = {caption, initialFolder};
  BROWSEINFOA info;
  std::memset(&info, 0, sizeof info);
  info.hwndOwner = static_cast<HWND>(owner);
  info.lpszTitle = prompt;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&settings);
  bool chosen = false;
  if (LPITEMIDLIST item = SHBrowseForFolderA(&info)) {
    chosen = SHGetPathFromIDListA(item, buffer) != FALSE;
    allocator->Free(item);
  }
  allocator->Release();
  return chosen;
}

void Win32ShellOpen(WindowHandle owner, const char* path) {
  ShellExecuteA(static_cast<HWND>(owner), nullptr, path, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace inst
