// The Win32 table with the members only the optional product steps need.
#include "platform/platform.h"

#include "platform/winsvc_backend.h"

namespace inst {

namespace {
// Filled on the first call. A function-local static with a computed value
// would need the C++ runtime's thread-safe guard, which pulls the exception
// machinery into the stub; the stub has one thread.
Platform g_withSteps;
bool g_filled = false;
}  // namespace

const Platform* Win32PlatformWithSteps() {
  if (!g_filled) {
    g_withSteps = *Win32Platform();
    g_withSteps.RegistryOpen = Win32RegistryOpen;
    g_withSteps.RegistryCreate = Win32RegistryCreate;
    g_withSteps.RegistryClose = Win32RegistryClose;
    g_withSteps.RegistryQueryValue = Win32RegistryQueryValue;
    g_withSteps.RegistryEnumSubkey = Win32RegistryEnumSubkey;
    g_withSteps.RegistrySetValue = Win32RegistrySetValue;
    g_withSteps.RegistryDeleteKey = Win32RegistryDeleteKey;
    g_withSteps.RegistryDeleteValue = Win32RegistryDeleteValue;
    g_withSteps.OpenProcessOutput = Win32OpenProcessOutput;
    g_withSteps.StartProcess = Win32StartProcess;
    g_withSteps.WaitProcess = Win32WaitProcess;
    g_withSteps.ChangeCurrentFolder = Win32ChangeCurrentFolder;
    g_withSteps.QueryFullLongPath = Win32QueryFullLongPath;
    g_withSteps.SearchProgramFile = Win32SearchProgramFile;
    g_withSteps.OpenCapturedOutput = Win32OpenCapturedOutput;
    g_filled = true;
  }
  return &g_withSteps;
}

}  // namespace inst
