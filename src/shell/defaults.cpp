/*
 * Fills the install state's destination folders and component selection from the product's folder
 * records, then lets command-line options replace folders. ApplyDefaults proposes every folder,
 * selects those whose component starts selected, and only after all proposals applies the options,
 * so no later proposal overwrites an option. A record below another folder reads that folder's
 * current text, so its base must come earlier in the record list. ProposeDependentFolders
 * recomputes only those dependent folders, from their bases as they stand then.
 */
#include "shell/defaults.h"

#include <cstring>

#include "core/install_state.h"
#include "core/product.h"
#include "text/text.h"
#include "winsvc/paths.h"
#include "winsvc/shell.h"
#include "winsvc/windows_version.h"

namespace inst {

namespace {

// These stand in when the shell names no special folder: the Program Files root falls back to the
// first, and every other special root to the bare drive.
constexpr char kFallbackProgramFiles[] = "C:\\Program Files";
constexpr char kFallbackDrive[] = "C:";

// An option's value replaces a folder only when it fits a path buffer; a
// longer one is dropped without a word.
void TakeFolderOption(int argc, const char* const* argv, const char* option, char* folder) {
  const char* value = FindOption(argc, argv, option);
  // An absent option, or one given as the last element with no value after it, leaves the folder
  // unchanged.
  if (!value || std::strlen(value) >= kPathBufferSize) return;
  std::strcpy(folder, value);
}

// Propose reaches this only for roots its own switch does not handle; any such root that is not
// listed maps to the common application data folder.
int SpecialFolderOf(uint8_t root) {
  switch (root) {
    case kRootProgramFiles: return kCsidlProgramFiles;
    case kRootDocuments: return kCsidlPersonal;
    case kRootAppData: return kCsidlAppData;
    default: return kCsidlCommonAppData;
  }
}

// base + "\" + path into folder; the limit counts the terminator, so the
// proposal holds at most 258 characters.
void ProposeBelow(char* folder, const char* base, const char* path) {
  folder[0] = '\0';
  AppendBounded(folder, base, kPathBufferSize);
  // With no path, the folder is the base alone, with no trailing separator.
  if (path == nullptr) return;
  AppendBounded(folder, "\\", kPathBufferSize - 1);
  AppendBounded(folder, path, kPathBufferSize - 1);
}

// The folder's proposal; false when there is none (the system folder is
// not known).
bool Propose(const ProductFolder& record) {
  char* folder = g_install.DestFolders[record.folder];
  switch (record.root) {
    case kRootNone:
      ProposeBelow(folder, record.path ? record.path : "", nullptr);
      return true;
    case kRootSystem:
      // An unknown system folder leaves the folder's buffer as it was, and ApplyDefaults then does
      // not select it.
      if (g_install.SystemFolder[0] == '\0') return false;
      ProposeBelow(folder, g_install.SystemFolder, record.path);
      return true;
    case kRootWindows:
      ProposeBelow(folder, g_install.WindowsFolder, record.path);
      return true;
    case kRootFolder:
      ProposeBelow(folder, g_install.DestFolders[record.base], record.path);
      return true;
    default:
      break;
  }
  char* special = GetSpecialFolder(SpecialFolderOf(record.root));
  const char* base = special ? special : record.root == kRootProgramFiles ? kFallbackProgramFiles : kFallbackDrive;
  ProposeBelow(folder, base, record.path);
  // The legacy folder replaces the proposal when it already exists, when the base is not a folder,
  // or on Windows 95, 98 and Me.
  if (record.legacy && (IsDirectory(record.legacy) || !IsDirectory(base) || IsWin95() || IsWin98() || IsWinME())) {
    ProposeBelow(folder, record.legacy, nullptr);
  }
  // base may point into special, so special is freed only after its last use above.
  FreeAndClear(&special);
  return true;
}

// The first component that names this folder decides; a folder that no component names starts
// selected.
bool StartsSelected(int folder) {
  const ProductDescription& product = Product();
  for (int i = 0; i < product.componentCount; ++i) {
    if (product.components[i].folder == folder) return (product.components[i].flags & kComponentSelected) != 0;
  }
  return true;
}

}  // namespace

const char* FindOption(int argc, const char* const* argv, const char* option) {
  // The bound i + 1 < argc keeps the last element from matching, since it has no value after it.
  // For example, {"setup", "-dir", "D:\X"} with "-dir" matches at i = 1 and gives "D:\X".
  for (int i = 0; i + 1 < argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], option) == 0) return argv[i + 1];
  }
  return nullptr;
}

void ApplyDefaults(int argc, const char* const* argv) {
  const ProductDescription& product = Product();
  for (int i = 0; i < product.folderCount; ++i) {
    const ProductFolder& record = product.folders[i];
    // A folder that gets no proposal is never selected here.
    if (Propose(record) && StartsSelected(record.folder)) g_install.ComponentSelected[record.folder] = 1;
  }
  for (int i = 0; i < product.folderCount; ++i) {
    const ProductFolder& record = product.folders[i];
    if (record.option) TakeFolderOption(argc, argv, record.option, g_install.DestFolders[record.folder]);
  }
}

void ProposeDependentFolders() {
  const ProductDescription& product = Product();
  for (int i = 0; i < product.folderCount; ++i) {
    // Folders on any other root keep their current text, including what the user has typed.
    if (product.folders[i].root == kRootFolder) Propose(product.folders[i]);
  }
}

}  // namespace inst
