#include "shell/uninstall.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/command_line.h"
#include "core/install_state.h"
#include "core/log.h"
#include "core/product.h"
#include "core/reports.h"
#include "core/text_or_end.h"
#include "engine/path_text.h"
#include "engine/record_file.h"
#include "engine/uninstall.h"
#include "platform/platform.h"

namespace inst {

namespace {

// The copy's first argument: the process handle to wait for follows the
// '=', then a comma and the copy's own handle (its file, which cannot be
// opened again while it is marked for deletion).
constexpr char kSelfRemovalSwitch[] = "/REMOVEUNINSTALLER=";

// The record's product as the boxes' caption and the texts' name.
ProductDescription g_recorded;

// Whether the file at path holds the bytes of the open file.
bool SameBytes(HANDLE own, const char* path) {
  PlatformFile* other = Sys().OpenRead(path);
  bool same = other != nullptr && SetFilePointer(own, 0, nullptr, FILE_BEGIN) == 0;
  static char ownBytes[8192];
  static char otherBytes[8192];
  while (same) {
    DWORD gotOwn = 0;
    same = ReadFile(own, ownBytes, sizeof ownBytes, &gotOwn, nullptr) != 0;
    const size_t gotOther = Sys().Read(other, otherBytes, sizeof otherBytes);
    same = same && gotOwn == gotOther && std::memcmp(ownBytes, otherBytes, gotOther) == 0;
    if (gotOwn == 0) break;
  }
  if (other) Sys().Close(other);
  return same;
}

HANDLE HandleOf(const char* text, const char** end) {
  char* after = nullptr;
  const unsigned long value = std::strtoul(text, &after, 10);
  *end = after;
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value));
}

}  // namespace

bool StartSelfRemoval(const char* self, const char* const* folders, int folderCount, const char* tempFolder) {
  char copy[kPathBufferSize];
  if (!Sys().MakeTempFile(tempFolder, "uni", copy)) return false;
  if (!CopyFileA(self, copy, FALSE)) {
    DeleteFileA(copy);
    return false;
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  // The copy's only handle once this process has ended: the system deletes
  // the copy when the copy ends.
  HANDLE deleteOnClose = CreateFileA(copy, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited, OPEN_EXISTING,
                                     FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  HANDLE me = nullptr;
  if (deleteOnClose == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &me, SYNCHRONIZE, TRUE, 0)) {
    if (deleteOnClose != INVALID_HANDLE_VALUE) CloseHandle(deleteOnClose);
    DeleteFileA(copy);
    return false;
  }
  char handle[48];
  wsprintfA(handle, "%lu,%lu", static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(me)),
            static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(deleteOnClose)));
  // Paths hold no quote, and record paths end in no separator, so quoting
  // keeps each whole.
  char* line = JoinTexts({"\"", copy, "\" ", kSelfRemovalSwitch, handle, " \"", self, "\""});
  for (int i = 0; i < folderCount; ++i) {
    char* longer = JoinTexts({line, " \"", folders[i], "\""});
    std::free(line);
    line = longer;
  }
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(copy, line, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, tempFolder,
                                      &startup, &process) != 0;
  std::free(line);
  CloseHandle(deleteOnClose);
  CloseHandle(me);
  if (!started) return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

bool RunSelfRemoval(int argc, const char* const* argv) {
  const size_t switchLength = sizeof kSelfRemovalSwitch - 1;
  if (argc < 3 || std::strncmp(argv[1], kSelfRemovalSwitch, switchLength) != 0) return false;
  const char* rest = nullptr;
  const HANDLE parent = HandleOf(argv[1] + switchLength, &rest);
  const HANDLE own = *rest == ',' ? HandleOf(rest + 1, &rest) : nullptr;
  WaitForSingleObject(parent, INFINITE);
  CloseHandle(parent);
  // Only the uninstaller this copy was made from: a file with its bytes.
  const char* uninstaller = argv[2];
  if (EqualIgnoringCase(LastPart(uninstaller), kUninstallerName) && own && SameBytes(own, uninstaller)) {
    SetFileAttributesA(uninstaller, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(uninstaller);
  }
  for (int i = 3; i < argc; ++i) RemoveDirectoryA(argv[i]);  // refused unless empty
  return true;
}

void RunUninstall(int argc, const char* const* argv, const char* programPath, const char* tempFolder) {
  g_install.Uninstalling = 1;
  const CommandLine line = ParseCommandLine(argc, argv, Product());
  if (line.help) RefuseExit(kCommandLineHelp);
  if (line.fault != CommandFault::kNone) RefuseExit(DescribeCommandFault(line));
  // The folders it removes must not be held as this process's current one.
  SetCurrentDirectoryA(tempFolder);

  char folder[kPathBufferSize];
  std::strcpy(folder, programPath);
  // The folder as the messages name it: without its last separator, unless it is a drive's root.
  char* cut = const_cast<char*>(LastPart(folder));
  if (cut - folder > 3) --cut;
  *cut = '\0';
  char recordPath[kPathBufferSize];
  static UninstallRecord record;
  if (!JoinPath(folder, kRecordFileName, recordPath) || !ReadUninstallRecord(recordPath, &record)) {
    FailExit(JoinTexts({"There is no installation record in ", folder, ".\n\nNothing was removed."}));
  }
  g_recorded = Product();
  if (record.caption[0] != '\0') g_recorded.caption = record.caption;
  UseProduct(&g_recorded);
  const char* name = record.name[0] != '\0' ? record.name : record.id[0] != '\0' ? record.id : "The product";
  // The name is the display name, which by default ends in the version already.
  LogLine("uninstall: %s (version %s), record %s", name, record.version, recordPath);

  if (line.mode == kRunInteractive) {
    char* question = JoinTexts({"Do you want to remove ", name,
                                " from this computer?\n\nFiles changed since the installation are kept."});
    const int answer = Sys().ShowMessageBox(g_install.MainWindow, question, ProductCaption(),
                                            kMbYesNo | kMbIconQuestion | kMbSystemModal);
    std::free(question);
    if (answer != kIdYes) CancelExit();
  }

  g_install.Stage = kStageWriting;
  static UninstallResult result;
  RemoveRecordedItems(record, recordPath, programPath, &result);
  char* text = DescribeUninstallResult(name, result);
  if (result.failed.count > 0) FailExit(text);
  if (result.selfLeft) {
    if (StartSelfRemoval(programPath, result.foldersLeft.at, static_cast<int>(result.foldersLeft.count), tempFolder)) {
      LogLine("removing %s once the uninstall has ended", programPath);
    } else {
      LogLine("%s stays: no copy could be started in %s to remove it", programPath, tempFolder);
    }
  }
  Sys().ShowMessageBox(g_install.MainWindow, text, ProductCaption(), kMbOk | kMbIconInformation | kMbSystemModal);
  QuietExit();
}

}  // namespace inst
