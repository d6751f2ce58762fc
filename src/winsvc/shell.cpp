#include "winsvc/shell.h"

#include "text/text.h"

namespace inst {

namespace {

// Copies a filled buffer; the cut at the last byte guards against a system
// call that filled all of it without a terminator.
char* CopyOfBuffer(char* buffer) {
  buffer[kShellPathSize - 1] = '\0';
  return TryJoinTexts({buffer});
}

}  // namespace

char* GetSpecialFolder(int csidl) {
  char buffer[kShellPathSize] = "";
  // Older systems lack the SHELL32 export; SHFOLDER's is the redistributable
  // stand-in for them, so it is asked only when the first gives nothing.
  if (Sys().ShellSpecialFolderPath && Sys().ShellSpecialFolderPath(csidl, buffer)) return CopyOfBuffer(buffer);
  buffer[0] = '\0';
  if (Sys().ShellFolderPath && Sys().ShellFolderPath(csidl, buffer)) return CopyOfBuffer(buffer);
  return nullptr;
}

char* BrowseForFolder(WindowHandle owner, const char* caption, const char* prompt, const char* initialFolder) {
  if (!Sys().ShellBrowseFolder) return nullptr;
  char buffer[kShellPathSize] = "";
  if (!Sys().ShellBrowseFolder(owner, caption, prompt, initialFolder, buffer)) return nullptr;
  return CopyOfBuffer(buffer);
}

void OpenWithShell(WindowHandle owner, const char* path) {
  if (Sys().ShellOpen && path) Sys().ShellOpen(owner, path);
}

}  // namespace inst
