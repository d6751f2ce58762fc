// The frame grabber's driver installation, run after the files are in place:
// devcon updates every listed board with the driver's INF, or adds the
// package to the driver store when no board is present; otherwise the user
// is told how to install the driver by hand.
#pragma once

#include "winsvc/windows_version.h"

namespace inst {

// The driver folder (below DestFolders[0]) and INF file for a Windows; both
// null where the step has no driver.
struct DriverFolder {
  const char* folder;
  const char* inf;
};
DriverFolder FindDriverFolder(const WindowsFacts& facts);

// The devcon path for the running machine's processor (heap text).
char* MakeDevconPath(const WindowsFacts& facts);

// The manual instructions for a Windows, as a new heap text; null when the
// step has none to give there.
char* MakeManualDriverText(const WindowsFacts& facts);

// The work of the step up to the manual instructions: null when the step
// ends without them, else the instructions to show on a message page. While
// devcon runs the step shows its notice; when the user confirmed "Terminate
// installation?" there, *terminated (if given) is set and nothing more is
// shown.
char* InstallDriver(bool* terminated = nullptr);

// The step: InstallDriver, then the instructions page when there is one.
int InstallDriverStep();

}  // namespace inst
