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

namespace {

// The link file's path as the shell's file interface takes it. A path that
// does not fit (or does not convert) is refused rather than cut, so that no
// other file is written or read in its place.
HRESULT WidePath(const char* path, WCHAR* wide) {
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH) == 0) return HRESULT_FROM_WIN32(GetLastError());
  return S_OK;
}

}  // namespace

int32_t Win32WriteShellLink(const char* linkPath, const ShellLinkFields* fields) {
  ComScope com;
  IShellLinkA* link = nullptr;
  HRESULT status = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    reinterpret_cast<void**>(&link));
  if (FAILED(status)) return status;
  link->SetPath(fields->target);
  link->SetDescription(fields->description);
  link->SetWorkingDirectory(fields->workingFolder);
  if (fields->arguments) link->SetArguments(fields->arguments);
  if (fields->iconFile) link->SetIconLocation(fields->iconFile, fields->iconIndex);
  IPersistFile* file = nullptr;
  status = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (SUCCEEDED(status)) {
    WCHAR wide[MAX_PATH];
    status = WidePath(linkPath, wide);
    if (SUCCEEDED(status)) status = file->Save(wide, TRUE);
    file->Release();
  }
  link->Release();
  return status;
}

bool Win32ReadShellLink(const char* linkPath, int field, char* buffer) {
  ComScope com;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return false;
  bool read = false;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    WCHAR wide[MAX_PATH];
    if (SUCCEEDED(WidePath(linkPath, wide)) && SUCCEEDED(file->Load(wide, STGM_READ))) {
      HRESULT status = field == kLinkTarget ? link->GetPath(buffer, MAX_PATH, nullptr, 0)
                                            : link->GetWorkingDirectory(buffer, MAX_PATH);
      read = SUCCEEDED(status);
    }
    file->Release();
  }
  link->Release();
  return read;
}

bool Win32MakeTempFile(const char* folder, const char* prefix, char* buffer) {
  return GetTempFileNameA(folder, prefix, 0, buffer) != 0;
}

bool Win32RunAndWait(const char* program, const char* commandLine) {
  // CreateProcessA may write into the command line, so it gets its own copy.
  const size_t length = std::strlen(commandLine);
  char* line = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, length + 1));
  if (!line) return false;
  std::memcpy(line, commandLine, length + 1);
  STARTUPINFOA startup;
  GetStartupInfoA(&startup);
  PROCESS_INFORMATION process;
  const BOOL started = CreateProcessA(program, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                      &startup, &process);
  HeapFree(GetProcessHeap(), 0, line);
  if (!started) return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return true;
}

void Win32BringToTop(WindowHandle window) { BringWindowToTop(static_cast<HWND>(window)); }

}  // namespace inst
