// The process-wide record of one installation. Static lifetime; every field
// starts zero or empty. Paths are 8-bit texts in 260-byte buffers.
#pragma once

#include <cstdint>

#include "format/header.h"
#include "core/exit_codes.h"
#include "platform/platform.h"

namespace inst {

constexpr int kPathBufferSize = 260;  // at most 259 characters and the terminator
constexpr int kFolderCount = 16;      // FolderIndex 0..15

// One step of the wizard's step table.
using WizardState = int32_t;

struct WorkRect {
  int32_t left, top, right, bottom;  // pixels
};

// Every file the extraction wrote, newest first; never freed.
struct InstalledFile {
  InstalledFile* next;
  char* path;  // heap copy of the full path
};

enum ShortcutScopeValue : int32_t {
  kShortcutsUnchosen = 0,
  kShortcutsAllUsers = 1,
  kShortcutsCurrentUser = 2,
};

struct InstallState {
  void* Instance;            // module instance (HINSTANCE)
  WindowHandle MainWindow;   // the background window; owner of every page and box
  void* AppIcon;             // the icon resource "icon" (HICON)
  WorkRect WorkArea;
  char WindowsFolder[kPathBufferSize];
  char SystemFolder[kPathBufferSize];
  PlatformFile* ProgramFile;  // the installer's own file; null while reading diskettes
  int32_t SourceDrive;        // first character of the installer's full path
  DistributionHeader Header;  // verified at start-up; read-only afterwards
  // The same header's 1028 bytes exactly as read, reserved bytes and bytes
  // after a text's terminator included: what a diskette volume's copy must
  // match (the decoded fields cannot give them back).
  uint8_t HeaderBytes[kHeaderSize];
  char DestFolders[kFolderCount][kPathBufferSize];  // 0 = SDK folder, 1 = DLL folder
  int32_t ComponentSelected[kFolderCount];          // 0 or 1 per FolderIndex
  int32_t ExpressMode;                              // 1 after "Defaults" on the welcome form
  WizardState CurrentState;
  WizardState PreviousState;
  WizardState NextState;
  int32_t ShortcutScope;  // a ShortcutScopeValue
  InstalledFile* InstalledFiles;
  // The progress page's controls (HWND), valid while it is open.
  WindowHandle ProgressFileName;
  WindowHandle ProgressCountBar;
  WindowHandle ProgressBytesBar;
  // Set to 1 by the driver step when an updated board asks for a restart.
  int32_t RestartRequired;
  int32_t Stage;  // an InstallStage: set by the wizard around the Install files step
  // A RunMode (core/command_line.h): unattended runs also set ExpressMode
  // and send every message box to the log.
  int32_t RunMode;
  // 1 in a run with /UNINSTALL: the stub removes an installation instead.
  int32_t Uninstalling;
};

extern InstallState g_install;

}  // namespace inst
