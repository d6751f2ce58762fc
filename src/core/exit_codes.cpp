/*
 * Turns how the process ended into its exit code, using the install state's Stage and
 * RestartRequired.
 */
#include "core/exit_codes.h"

#include "core/install_state.h"

namespace inst {

int ExitCodeFor(Ending ending) {
  const int installed = g_install.RestartRequired != 0 ? kExitInstalledRestart : kExitInstalled;
  switch (ending) {
    case Ending::kCompleted:
      return installed;
    case Ending::kCancelled:
      // With every file in place, a cancel reports the installed code, 3010 when a restart is
      // pending.
      if (g_install.Stage == kStageInstalled) return installed;
      return g_install.Stage == kStageNothingWritten ? kExitCancelledUntouched : kExitCancelledWhileWriting;
    case Ending::kFailed:
      return g_install.Stage == kStageNothingWritten ? kExitFailedUntouched : kExitFailedWhileWriting;
    case Ending::kRefused:
      return kExitRefused;
  }
  return kExitFailedUntouched;
}

}  // namespace inst
