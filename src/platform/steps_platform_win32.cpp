// The Win32 table with the members only the optional product steps need.
#include "platform/platform.h"
#include "platform/winsvc_backend.h"

namespace inst {

const Platform* Win32PlatformWithSteps() {
  static Platform table = [] {
    Platform filled = *Win32Platform();
    filled.RegistryOpen = Win32RegistryOpen;
    filled.RegistryCreate = Win32RegistryCreate;
    filled.RegistryClose = Win32RegistryClose;
    filled.RegistryQueryValue = Win32RegistryQueryValue;
    filled.RegistryEnumSubkey = Win32RegistryEnumSubkey;
    filled.RegistrySetValue = Win32RegistrySetValue;
    filled.RegistryDeleteKey = Win32RegistryDeleteKey;
    filled.OpenProcessOutput = Win32OpenProcessOutput;
    filled.StartProcess = Win32StartProcess;
    filled.WaitProcess = Win32WaitProcess;
    filled.ChangeCurrentFolder = Win32ChangeCurrentFolder;
    filled.QueryFullLongPath = Win32QueryFullLongPath;
    filled.SearchProgramFile = Win32SearchProgramFile;
    return filled;
  }();
  return &table;
}

}  // namespace inst
