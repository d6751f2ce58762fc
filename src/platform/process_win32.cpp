// The process members of the Win32 backend: outside programs with their
// output captured in a file.
#include <windows.h>

#include "platform/winsvc_backend.h"

namespace inst {

namespace {

struct Started {
  HANDLE process;
  HANDLE thread;
};

}  // namespace

PlatformFile* Win32OpenProcessOutput(const char* path) {
  SECURITY_ATTRIBUTES inherit{};  // field by field: an initialiser list would be a copy in .data
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<PlatformFile*>(file);
}

PlatformProcess* Win32StartProcess(const char* commandLine, PlatformFile* output) {
  STARTUPINFOA startup;
  if (output) {
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = reinterpret_cast<HANDLE>(output);
    startup.hStdInput = nullptr;
    startup.hStdError = nullptr;
  } else {
    GetStartupInfoA(&startup);
  }
  // CreateProcessA may write into the command line: it gets its own copy.
  size_t length = lstrlenA(commandLine) + 1;
  char* line = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, length));
  if (!line) return nullptr;
  CopyMemory(line, commandLine, length);
  PROCESS_INFORMATION info;
  BOOL started = CreateProcessA(nullptr, line, nullptr, nullptr, output ? TRUE : FALSE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup, &info);
  HeapFree(GetProcessHeap(), 0, line);
  if (!started) return nullptr;
  Started* process = static_cast<Started*>(HeapAlloc(GetProcessHeap(), 0, sizeof(Started)));
  if (!process) {
    // Nothing could hold the process: wait for it here so it is not left behind.
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return nullptr;
  }
  process->process = info.hProcess;
  process->thread = info.hThread;
  return reinterpret_cast<PlatformProcess*>(process);
}

bool Win32WaitProcess(PlatformProcess* started, uint32_t* exitCode) {
  Started* process = reinterpret_cast<Started*>(started);
  WaitForSingleObject(process->process, INFINITE);
  DWORD code = 0;
  bool read = GetExitCodeProcess(process->process, &code) != 0;
  CloseHandle(process->process);
  CloseHandle(process->thread);
  HeapFree(GetProcessHeap(), 0, process);
  *exitCode = code;
  return read;
}

PlatformFile* Win32OpenCapturedOutput(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<PlatformFile*>(file);
}

bool Win32ChangeCurrentFolder(const char* path) { return SetCurrentDirectoryA(path) != 0; }

size_t Win32QueryFullLongPath(const char* path, char* buffer, size_t capacity) {
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(path, MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return 0;
  // Windows 95 and NT 4.0 lack GetLongPathNameA: looked up by name.
  using LongPathFn = DWORD(WINAPI*)(LPCSTR, LPSTR, DWORD);
  HMODULE kernel = GetModuleHandleA("kernel32.dll");
  auto longPath = kernel ? reinterpret_cast<LongPathFn>(reinterpret_cast<void*>(
                               GetProcAddress(kernel, "GetLongPathNameA")))
                         : nullptr;
  char wide[MAX_PATH];
  if (longPath) {
    DWORD longLength = longPath(full, wide, MAX_PATH);
    if (longLength != 0 && longLength < MAX_PATH) {
      lstrcpyA(full, wide);
      length = longLength;
    }
  }
  if (length >= capacity) return 0;
  lstrcpyA(buffer, full);
  return length;
}

bool Win32SearchProgramFile(const char* name) {
  // The search covers the folders the loader would look in, but only asks
  // whether the file is there: nothing of it is mapped or run.
  char found[MAX_PATH];
  DWORD length = SearchPathA(nullptr, name, nullptr, MAX_PATH, found, nullptr);
  if (length == 0 || length >= MAX_PATH) return false;
  DWORD attributes = GetFileAttributesA(found);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace inst
