// Writes and reads shortcuts through the shell's link object the way the stub
// does, with the stub's DLL-search restriction in force, and prints what it
// saw, one "key=value" line each, for linkcheck.sh to compare.
//
//   linkcheck.exe probe FOLDER   only: can probe_dll.dll be loaded from beside the program (no restriction)
//   linkcheck.exe check FOLDER   the restriction, then the round trip in FOLDER
//   linkcheck.exe group FOLDER   the restriction, then the program group step for the
//                                installation folder FOLDER\KESTO with the Programs
//                                menu FOLDER\Programs; lists the group's shortcuts
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/install_state.h"
#include "core/product.h"
#include "platform/platform.h"
#include "platform/shell_backend.h"
#include "platform/winsvc_backend.h"
#include "shell/dll_search.h"
#include "steps/program_group.h"
#include "winsvc/shell.h"
#include "winsvc/shortcut.h"

namespace {

void* Allocate(size_t bytes) { return std::malloc(bytes); }
void EndProcess(int exitCode) { std::exit(exitCode); }
void SleepMs(unsigned) {}
int ShowMessageBox(inst::WindowHandle, const char* text, const char*, unsigned) {
  std::printf("message=%s\n", text);
  return inst::kIdOk;
}

// The few file operations the program group step needs, without the stub's
// pages that stand behind its full backend.
inst::PlatformFile* AsFile(HANDLE file) {
  return file == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<inst::PlatformFile*>(file);
}
inst::PlatformFile* OpenRead(const char* path) {
  return AsFile(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}
inst::PlatformFile* CreateForWrite(const char* path) {
  return AsFile(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}
size_t Read(inst::PlatformFile* file, void* buffer, size_t bytes) {
  DWORD done = 0;
  return ReadFile(reinterpret_cast<HANDLE>(file), buffer, static_cast<DWORD>(bytes), &done, nullptr) ? done : 0;
}
bool Seek(inst::PlatformFile* file, uint64_t offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  return SetFilePointer(reinterpret_cast<HANDLE>(file), static_cast<LONG>(offset & 0xFFFFFFFFu), &high,
                        FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}
bool RemoveFile(const char* path) { return DeleteFileA(path) != 0; }
inst::PlatformFile* OpenAppend(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  SetFilePointer(file, 0, nullptr, FILE_END);
  return reinterpret_cast<inst::PlatformFile*>(file);
}
size_t Write(inst::PlatformFile* file, const void* buffer, size_t bytes) {
  DWORD done = 0;
  return WriteFile(reinterpret_cast<HANDLE>(file), buffer, static_cast<DWORD>(bytes), &done, nullptr) ? done : 0;
}
bool Close(inst::PlatformFile* file) { return CloseHandle(reinterpret_cast<HANDLE>(file)) != 0; }
int32_t QueryAttributes(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes == INVALID_FILE_ATTRIBUTES ? -1 : static_cast<int32_t>(attributes);
}
bool MakeFolder(const char* path) { return CreateDirectoryA(path, nullptr) != 0; }

char g_programs[MAX_PATH];
bool PrivateProgramsMenu(int, char* buffer) {
  std::snprintf(buffer, inst::kShellPathSize, "%s", g_programs);
  return true;
}

bool ProbeLoads() {
  HMODULE probe = LoadLibraryA("probe_dll");
  if (probe) FreeLibrary(probe);
  return probe != nullptr;
}

void PrintText(const char* key, char* text) {
  std::printf("%s=%s\n", key, text ? text : "<none>");
  std::free(text);
}

void CheckRoundTrip(const char* folder) {
  char link[MAX_PATH];
  std::snprintf(link, sizeof link, "%s\\Notes.lnk", folder);
  char work[MAX_PATH];
  std::snprintf(work, sizeof work, "%s\\one\\work", folder);
  char target[MAX_PATH];
  std::snprintf(target, sizeof target, "%s\\tool.exe", folder);
  std::printf("write=%ld\n",
              static_cast<long>(inst::CreateShortcut(target, link, "Notes", work, "NOTES.TXT", nullptr, 0)));
  PrintText("target", inst::ReadShortcutTarget(link));
  PrintText("folder", inst::ReadShortcutFolder(link));

  // A shortcut of another installation (another parent folder) keeps its name.
  inst::ShortcutRequest request = {};
  request.target[0] = target;
  request.linkPath[0] = folder;
  request.linkPath[1] = "\\Notes.lnk";
  request.description[0] = "Notes";
  request.workingFolder[0] = "C:\\Other\\work";
  request.arguments = "NOTES.TXT";
  request.iconFile[0] = "";
  request.check = inst::kCheckFolder;
  char* finalName = nullptr;
  std::printf("made=%d\n", inst::MakeShortcut(request, &finalName) ? 1 : 0);
  PrintText("made_name", finalName);
  char numbered[MAX_PATH];
  std::snprintf(numbered, sizeof numbered, "%s\\Notes (2).lnk", folder);
  PrintText("numbered_folder", inst::ReadShortcutFolder(numbered));

  // Every operation left COM as it found it: uninitialised.
  const HRESULT com = CoInitialize(nullptr);
  std::printf("com_was_uninitialised=%d\n", com == S_OK ? 1 : 0);
  if (SUCCEEDED(com)) CoUninitialize();

  PrintText("common_programs", inst::GetSpecialFolder(inst::kCsidlCommonPrograms));
  PrintText("program_files", inst::GetSpecialFolder(inst::kCsidlProgramFiles));
}

void CheckGroup(const char* folder, inst::Platform* table) {
  std::snprintf(g_programs, sizeof g_programs, "%s\\Programs", folder);
  CreateDirectoryA(g_programs, nullptr);
  table->ShellSpecialFolderPath = PrivateProgramsMenu;
  table->ShellFolderPath = nullptr;
  inst::g_install.ExpressMode = 1;  // no waits and no shell window
  std::snprintf(inst::g_install.DestFolders[0], inst::kPathBufferSize, "%s\\KESTO", folder);
  CreateDirectoryA(inst::g_install.DestFolders[0], nullptr);
  std::printf("group_result=%d\n", inst::CreateProgramGroup());

  char pattern[MAX_PATH];
  std::snprintf(pattern, sizeof pattern, "%s\\DRAV Imaging\\*.lnk", g_programs);
  WIN32_FIND_DATAA found;
  HANDLE listing = FindFirstFileA(pattern, &found);
  int count = 0;
  if (listing != INVALID_HANDLE_VALUE) {
    do {
      char link[MAX_PATH];
      std::snprintf(link, sizeof link, "%s\\DRAV Imaging\\%s", g_programs, found.cFileName);
      char* target = inst::ReadShortcutTarget(link);
      char* work = inst::ReadShortcutFolder(link);
      std::printf("link=%s|%s|%s\n", found.cFileName, target ? target : "<none>", work ? work : "<none>");
      std::free(target);
      std::free(work);
      ++count;
    } while (FindNextFileA(listing, &found));
    FindClose(listing);
  }
  std::printf("links=%d\n", count);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (std::strcmp(argv[1], "probe") == 0) {
    std::printf("probe_loads=%d\n", ProbeLoads() ? 1 : 0);
    return 0;
  }
  std::printf("restricted=%d\n", inst::RestrictDllSearchToSystemFolder() ? 1 : 0);
  std::printf("probe_loads=%d\n", ProbeLoads() ? 1 : 0);

  static inst::Platform table{};
  table.Allocate = Allocate;
  table.EndProcess = EndProcess;
  table.SleepMs = SleepMs;
  table.ShowMessageBox = ShowMessageBox;
  table.OpenRead = OpenRead;
  table.CreateForWrite = CreateForWrite;
  table.Read = Read;
  table.Seek = Seek;
  table.RemoveFile = RemoveFile;
  table.OpenAppend = OpenAppend;
  table.Write = Write;
  table.Close = Close;
  table.QueryAttributes = QueryAttributes;
  table.MakeFolder = MakeFolder;
  table.QueryWindowsFacts = inst::Win32GatherWindowsFacts;
  table.ShellSpecialFolderPath = inst::Win32ShellSpecialFolderPath;
  table.ShellFolderPath = inst::Win32ShellFolderPath;
  table.WriteShellLink = inst::Win32WriteShellLink;
  table.ReadShellLink = inst::Win32ReadShellLink;
  inst::SetPlatform(&table);
  // The sample's group, from the code: the stub's packed built-in
  // description is a resource that this program does not carry.
  inst::UseProduct(&inst::SampleProduct());

  if (std::strcmp(argv[1], "group") == 0) {
    CheckGroup(argv[2], &table);
  } else {
    CheckRoundTrip(argv[2]);
  }
  return 0;
}
