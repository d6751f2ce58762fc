// The Win32 backend: the stub.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/file_time.h"
#include "platform/platform.h"
#include "platform/shell_backend.h"
#include "platform/winsvc_backend.h"

namespace inst {

namespace {

HANDLE AsHandle(PlatformFile* file) { return reinterpret_cast<HANDLE>(file); }

PlatformFile* AsFile(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<PlatformFile*>(handle);
}

int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned flags) {
  return MessageBoxA(static_cast<HWND>(owner), text, caption, flags);
}

void EndProcess(int exitCode) { std::exit(exitCode); }

void SleepMs(unsigned milliseconds) { Sleep(milliseconds); }

void* Allocate(size_t bytes) { return std::malloc(bytes); }

uint32_t GetLastErrorCode() { return GetLastError(); }
void SetLastErrorCode(uint32_t code) { SetLastError(code); }

size_t FormatSystemMessage(uint32_t code, char* buffer, size_t capacity) {
  if (capacity == 0) return 0;
  buffer[0] = '\0';
  DWORD written = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                 buffer, static_cast<DWORD>(capacity), nullptr);
  if (written == 0) buffer[0] = '\0';
  return written;
}

PlatformFile* OpenRead(const char* path) {
  return AsFile(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Files written are shared for reading, so that the log (and the record) can
// be followed by another program while the run goes on; nobody else may
// write, rename or delete them meanwhile.
PlatformFile* CreateForWrite(const char* path) {
  return AsFile(CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

PlatformFile* CreateNew(const char* path) {
  return AsFile(CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
}

size_t Read(PlatformFile* file, void* buffer, size_t bytes) {
  // ReadFile takes a 32-bit count; callers read far less than that at once.
  DWORD done = 0;
  if (!ReadFile(AsHandle(file), buffer, static_cast<DWORD>(bytes), &done, nullptr)) return 0;
  return done;
}

size_t Write(PlatformFile* file, const void* buffer, size_t bytes) {
  DWORD done = 0;
  if (!WriteFile(AsHandle(file), buffer, static_cast<DWORD>(bytes), &done, nullptr)) return 0;
  return done;
}

bool Seek(PlatformFile* file, uint64_t offsetFromStart) {
  // SetFilePointer with a high part exists on every Windows release.
  LONG high = static_cast<LONG>(offsetFromStart >> 32);
  DWORD low = SetFilePointer(AsHandle(file), static_cast<LONG>(offsetFromStart & 0xFFFFFFFFu), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
}

bool Close(PlatformFile* file) { return CloseHandle(AsHandle(file)) != 0; }

int32_t QueryAttributes(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int32_t>(attributes);
}

bool ChangeAttributes(const char* path, uint32_t attributes) { return SetFileAttributesA(path, attributes) != 0; }

bool MakeFolder(const char* path) { return CreateDirectoryA(path, nullptr) != 0; }

bool RemoveFolder(const char* path) { return RemoveDirectoryA(path) != 0; }

bool RemoveFile(const char* path) { return DeleteFileA(path) != 0; }

PlatformFile* OpenAppend(const char* path) {
  // Write access and a move to the end rather than FILE_APPEND_DATA: the same
  // on every Windows release, and the installer is the file's only writer.
  HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  if (SetFilePointer(handle, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    CloseHandle(handle);
    return nullptr;
  }
  return AsFile(handle);
}

// --- archive: file times (the progress page is the shell's, shell/progress_win32.cpp).
bool GetWriteTime(const char* path, int64_t* seconds) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
  *seconds = SecondsOfFileTime((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                               data.ftLastWriteTime.dwLowDateTime);
  return true;
}

bool SetOpenFileTimes(PlatformFile* file, int64_t seconds) {
  const uint64_t units = FileTimeOfSeconds(seconds);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(units & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(units >> 32);
  return SetFileTime(AsHandle(file), nullptr, &time, &time) != 0;
}

bool SetFileTimes(const char* path, int64_t seconds) {
  HANDLE file = CreateFileA(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool done = SetOpenFileTimes(AsFile(file), seconds);
  CloseHandle(file);
  return done;
}

uint32_t TickCount() { return GetTickCount(); }

// SetFileInformationByHandle came with Vista; before it the attribute can
// only be set by path, which the caller then does. The record is the
// system's FILE_BASIC_INFO (times of 0 are left as they are), declared here
// because older headers lack it.
struct BasicFileInfo {
  LARGE_INTEGER creationTime;
  LARGE_INTEGER lastAccessTime;
  LARGE_INTEGER lastWriteTime;
  LARGE_INTEGER changeTime;
  DWORD fileAttributes;
};
constexpr int kFileBasicInfoClass = 0;
using SetInfoByHandle = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);

bool SetOpenFileReadOnly(PlatformFile* file) {
  static const auto setInfo = reinterpret_cast<SetInfoByHandle>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
  BY_HANDLE_FILE_INFORMATION current;
  if (setInfo == nullptr || !GetFileInformationByHandle(AsHandle(file), &current)) return false;
  BasicFileInfo info{};
  info.fileAttributes = (current.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | FILE_ATTRIBUTE_READONLY;
  return setInfo(AsHandle(file), kFileBasicInfoClass, &info, sizeof info) != 0;
}

// The final path of what path names, links resolved, into buffer (capacity
// bytes); false when it cannot be had. GetFinalPathNameByHandleA came with
// Vista, and with it links to files: before it, *available is false.
using FinalPathByHandle = DWORD(WINAPI*)(HANDLE, char*, DWORD, DWORD);

bool FinalPath(const char* path, char* buffer, DWORD capacity, bool* available) {
  static const auto finalPath = reinterpret_cast<FinalPathByHandle>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
  *available = finalPath != nullptr;
  if (finalPath == nullptr) return false;
  HANDLE handle = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const DWORD length = finalPath(handle, buffer, capacity, 0);
  CloseHandle(handle);
  return length > 0 && length < capacity;
}

// True, with the last error set, when path is a read-only file: the
// installer stops at one on every system.
bool RefuseReadOnlyFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return false;
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return true;
}

// A link is known by its attribute; where a system lists a link to a file as
// a plain file, by its final path, which must lie in the final path of the
// folder it was listed in.
bool IsUnlinkedFile(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return false;
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') name = p + 1;
  }
  char folder[kShellPathSize];
  const size_t folderLength = static_cast<size_t>(name - path);
  if (folderLength == 0 || folderLength >= sizeof folder) return false;
  std::memcpy(folder, path, folderLength);
  folder[folderLength] = '\0';
  // Final paths carry a "\\?\" prefix (or "\\?\UNC\") and long names where the
  // path had short ones: they are longer than the path they come from.
  constexpr DWORD kFinalPathSize = 1024;
  char finalFile[kFinalPathSize];
  char finalFolder[kFinalPathSize];
  bool available = false;
  if (FinalPath(path, finalFile, kFinalPathSize, &available)) {
    if (!FinalPath(folder, finalFolder, kFinalPathSize, &available)) return false;
    size_t length = std::strlen(finalFolder);
    // A drive's root keeps its separator ("\\?\C:\"); other folders have none.
    if (length > 0 && finalFolder[length - 1] == '\\') --length;
    if (std::strlen(finalFile) <= length) return false;
    if (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, finalFile, static_cast<int>(length), finalFolder,
                       static_cast<int>(length)) != CSTR_EQUAL) {
      return false;
    }
    if (finalFile[length] != '\\' || std::strchr(finalFile + length + 1, '\\') != nullptr) return false;
  } else if (available) {
    return false;
  }
  return true;
}

// MoveFile never replaces what stands at the new name, on every release.
// Windows moves a read-only file where Wine does too; the installer's rule
// is kept here, as in MoveReplacing.
bool MoveAside(const char* from, const char* to) {
  if (RefuseReadOnlyFile(from)) return false;
  return MoveFileA(from, to) != 0;
}

unsigned QueryDriveType(const char* root) { return GetDriveTypeA(root); }

void QueryUtcTime(WallTime* time) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  *time = {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

bool MoveReplacing(const char* from, const char* to) {
  // Windows' MoveFileEx refuses to replace a read-only file, Wine's does
  // not: the rule is kept here so that the installer stops at one anywhere.
  if (RefuseReadOnlyFile(to)) return false;
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return true;
  // Windows 9x has the name but not the call: delete, then move. A read-only
  // target is not deleted, as MoveFileEx would not replace it.
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  if (!DeleteFileA(to) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  return MoveFileA(from, to) != 0;
}

const Platform kWin32Platform = {
    .ShowMessageBox = ShowMessageBox,
    .EndProcess = EndProcess,
    .SleepMs = SleepMs,
    .Allocate = Allocate,
    .GetLastErrorCode = GetLastErrorCode,
    .SetLastErrorCode = SetLastErrorCode,
    .FormatSystemMessage = FormatSystemMessage,
    .OpenRead = OpenRead,
    .CreateForWrite = CreateForWrite,
    .Read = Read,
    .Write = Write,
    .Seek = Seek,
    .Close = Close,
    .QueryAttributes = QueryAttributes,
    .ChangeAttributes = ChangeAttributes,
    .MakeFolder = MakeFolder,
    .RemoveFolder = RemoveFolder,
    .RemoveFile = RemoveFile,
    // winsvc (platform/winsvc_backend.h)
    .QueryWindowsFacts = Win32GatherWindowsFacts,
    .QueryAdministrator = Win32IsAdministrator,
    .ListFirst = Win32FindFirst,
    .ListNext = Win32FindNext,
    .ListClose = Win32FindClose,
    .QueryCurrentFolder = Win32GetCurrentFolder,
    .QueryDiskFreeSpace = Win32GetDiskFreeSpace,
    // install record
    .OpenAppend = OpenAppend,

    // the progress page: bound by the shell, which owns it (shell/shell_platform.h)
    .ProgressBegin = nullptr,
    .ProgressFile = nullptr,
    .ProgressCount = nullptr,
    .ProgressBytes = nullptr,
    .PumpMessages = nullptr,
    .ProgressEnd = nullptr,
    .GetWriteTime = GetWriteTime,
    .SetFileTimes = SetFileTimes,
    // shell (platform/shell_backend.h)
    .ShellSpecialFolderPath = Win32ShellSpecialFolderPath,
    .ShellFolderPath = Win32ShellFolderPath,
    .ShellBrowseFolder = Win32ShellBrowseFolder,
    .ShellOpen = Win32ShellOpen,
    .WriteShellLink = Win32WriteShellLink,
    .ReadShellLink = Win32ReadShellLink,
    .MakeTempFile = Win32MakeTempFile,
    .RunAndWait = Win32RunAndWait,
    .BringToTop = Win32BringToTop,

    // pages
    .QueryDriveType = QueryDriveType,

    // streaming extraction
    .MoveReplacing = MoveReplacing,

    // The registry and outside programs: only a stub whose sequence uses
    // them carries them (Win32PlatformWithSteps, shell/steps_platform_win32.cpp).
    .RegistryOpen = nullptr,
    .RegistryCreate = nullptr,
    .RegistryClose = nullptr,
    .RegistryQueryValue = nullptr,
    .RegistryEnumSubkey = nullptr,
    .RegistrySetValue = nullptr,
    .RegistryDeleteKey = nullptr,

    .OpenProcessOutput = nullptr,
    .StartProcess = nullptr,
    .WaitProcess = nullptr,
    .ChangeCurrentFolder = nullptr,
    .QueryFullLongPath = nullptr,
    .SearchProgramFile = nullptr,

    .OpenCapturedOutput = nullptr,
    .CreateNew = CreateNew,

    .TickCount = TickCount,
    .SetOpenFileTimes = SetOpenFileTimes,
    .SetOpenFileReadOnly = SetOpenFileReadOnly,
    .IsUnlinkedFile = IsUnlinkedFile,
    // a step's notice: bound by the shell for stubs with the optional steps
    .NoticeBegin = nullptr,
    .NoticeEnd = nullptr,
    .MoveAside = MoveAside,
    .FlushFile = nullptr,  // WriteFile hands every byte to the system
    .QueryUtcTime = QueryUtcTime,
    .RegistryDeleteValue = nullptr,
};

}  // namespace

const Platform* Win32Platform() { return &kWin32Platform; }

}  // namespace inst
