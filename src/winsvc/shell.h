// The Windows shell as the installer's pages and steps use it: special
// folders, the folder-picking dialog and opening a file or folder with its
// default action. Returned texts are new heap strings the caller frees.
#pragma once

#include "platform/platform.h"

namespace inst {

// Shell folder numbers (CSIDL values).
enum SpecialFolder : int {
  kCsidlPrograms = 2,           // the current user's Start-menu Programs
  kCsidlPersonal = 5,           // the user's documents
  kCsidlDesktopFolder = 16,     // the current user's desktop
  kCsidlCommonPrograms = 23,    // the all-users Start-menu Programs
  kCsidlCommonDesktop = 25,     // the all-users desktop
  kCsidlAppData = 26,           // the user's application data
  kCsidlCommonAppData = 35,     // the application data of all users
  kCsidlProgramFiles = 38,
};

// The folder's path, or null when the system knows none.
char* GetSpecialFolder(int csidl);

// The shell's folder picker over owner, titled caption, with prompt above the
// tree and initialFolder selected; the chosen folder, or null on Cancel.
char* BrowseForFolder(WindowHandle owner, const char* caption, const char* prompt, const char* initialFolder);

// Opens path with its default action (no verb, parameters or working folder,
// shown normally). Failures are ignored.
void OpenWithShell(WindowHandle owner, const char* path);

}  // namespace inst
