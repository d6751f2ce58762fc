#include "shell/defaults.h"

#include <cstring>

#include "core/install_state.h"
#include "text/text.h"
#include "winsvc/paths.h"
#include "winsvc/shell.h"
#include "winsvc/windows_version.h"

namespace inst {

namespace {

constexpr char kFallbackProgramFiles[] = "C:\\Program Files";
constexpr char kOldStyleFolder[] = "C:\\KESTO";

// An option's value replaces a folder only when it fits a path buffer; a
// longer one is dropped without a word.
void TakeFolderOption(int argc, const char* const* argv, const char* option, char* folder) {
  const char* value = FindOption(argc, argv, option);
  if (!value || std::strlen(value) >= kPathBufferSize) return;
  std::strcpy(folder, value);
}

}  // namespace

const char* FindOption(int argc, const char* const* argv, const char* option) {
  for (int i = 0; i + 1 < argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], option) == 0) return argv[i + 1];
  }
  return nullptr;
}

void ApplyDefaults(int argc, const char* const* argv) {
  char* programFiles = GetSpecialFolder(kCsidlProgramFiles);
  const char* base = programFiles ? programFiles : kFallbackProgramFiles;
  char* sdk = g_install.DestFolders[0];
  sdk[0] = '\0';
  AppendBounded(sdk, base, kPathBufferSize);
  // The limit counts the terminator: the proposal holds at most 258 characters.
  AppendBounded(sdk, "\\ZAMO\\KESTO", kPathBufferSize - 1);
  if (IsDirectory(kOldStyleFolder) || !IsDirectory(base) || IsWin95() || IsWin98() || IsWinME()) {
    std::strcpy(sdk, kOldStyleFolder);
  }
  FreeAndClear(&programFiles);
  g_install.ComponentSelected[0] = 1;
  if (g_install.SystemFolder[0] != '\0') {
    g_install.ComponentSelected[1] = 1;
    std::strcpy(g_install.DestFolders[1], g_install.SystemFolder);
  }
  TakeFolderOption(argc, argv, "-KESTOSDK", g_install.DestFolders[0]);
  TakeFolderOption(argc, argv, "-KESTODLL", g_install.DestFolders[1]);
}

}  // namespace inst
