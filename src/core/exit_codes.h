// The process exit code: what a script or a deployment tool learns of a run.
// Values from the Windows error codes that installers return, so that tools
// read them without a table of ours: 0 and 3010 count as success (3010 asks
// the tool for a restart, as msiexec's), 1602 and 1603 are msiexec's "user
// cancelled" and "install failed", which both leave the machine as it was.
// A run that had begun writing files gets the codes that say the same of a
// package installation (15608, 15609), so that a script can tell the two
// apart while a tool still sees a cancellation or a failure.
// An uninstall (/UNINSTALL) ends with the same codes: 0 removed (files changed
// since the installation kept), 1602 the question answered No, 1603 nothing
// removed (no record), 15609 part could not be removed (the record stays for
// another run), 1639 a refused command line.
// The README's table lists them; every end of the process takes its code here.
#pragma once

#include <cstdint>

namespace inst {

enum ExitCode : int {
  kExitInstalled = 0,                  // ERROR_SUCCESS
  kExitInstalledRestart = 3010,        // ERROR_SUCCESS_REBOOT_REQUIRED
  kExitCancelledUntouched = 1602,      // ERROR_INSTALL_USEREXIT: nothing was written
  kExitFailedUntouched = 1603,         // ERROR_INSTALL_FAILURE: nothing was written
  kExitCancelledWhileWriting = 15608,  // ERROR_INSTALL_CANCEL: cancelled while writing
  kExitFailedWhileWriting = 15609,     // ERROR_INSTALL_FAILED: failed while writing
  kExitRefused = 1639,                 // ERROR_INVALID_COMMAND_LINE: the switches were refused, or /? answered
};

// How far the run has changed the machine (InstallState::Stage).
enum InstallStage : int32_t {
  kStageNothingWritten = 0,  // pages only: the machine is as it was
  kStageWriting = 1,         // the files are being installed
  kStageInstalled = 2,       // every file is in place; the closing steps run
};

// How the process ends.
enum class Ending {
  kCompleted,  // the installation's last step
  kCancelled,  // the user confirmed "Terminate installation?" (or a page ended the run quietly)
  kFailed,     // a fatal report
  kRefused,    // the command line was refused or asked for help: nothing began
};

// The exit code for ending at the install state's Stage, with its
// RestartRequired. A cancel once every file is in place leaves a complete
// installation and says so.
int ExitCodeFor(Ending ending);

}  // namespace inst
