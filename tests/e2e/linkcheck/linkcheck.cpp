// Writes and reads shortcuts through the shell's link object the way the stub
// does, with the stub's DLL-search restriction in force, and prints what it
// saw, one "key=value" line each, for linkcheck.sh to compare.
//
//   linkcheck.exe probe FOLDER   only: can probe_dll.dll be loaded from beside the program (no restriction)
//   linkcheck.exe check FOLDER   the restriction, then the round trip in FOLDER
#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/shell_backend.h"
#include "shell/dll_search.h"
#include "winsvc/shell.h"
#include "winsvc/shortcut.h"

namespace {

void* Allocate(size_t bytes) { return std::malloc(bytes); }
void EndProcess(int exitCode) { std::exit(exitCode); }
int ShowMessageBox(inst::WindowHandle, const char* text, const char*, unsigned) {
  std::printf("message=%s\n", text);
  return inst::kIdOk;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (std::strcmp(argv[1], "probe") == 0) {
    std::printf("probe_loads=%d\n", ProbeLoads() ? 1 : 0);
    return 0;
  }
  std::printf("restricted=%d\n", inst::RestrictDllSearchToSystemFolder() ? 1 : 0);
  std::printf("probe_loads=%d\n", ProbeLoads() ? 1 : 0);

  inst::Platform table{};
  table.Allocate = Allocate;
  table.EndProcess = EndProcess;
  table.ShowMessageBox = ShowMessageBox;
  table.ShellSpecialFolderPath = inst::Win32ShellSpecialFolderPath;
  table.ShellFolderPath = inst::Win32ShellFolderPath;
  table.WriteShellLink = inst::Win32WriteShellLink;
  table.ReadShellLink = inst::Win32ReadShellLink;
  inst::SetPlatform(&table);

  const char* folder = argv[2];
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
  return 0;
}
