// Gathering the Windows facts and asking for administrator rights. Functions
// that older releases lack are looked up at run time, in modules found with
// GetModuleHandleA (ntdll and kernel32 are in every Win32 process). The one
// library ever loaded here, advapi32 when nothing loaded it yet, is named by
// its full path in the system folder: nothing can be picked up from the
// installer's own folder.
#include <windows.h>

#include "platform/winsvc_backend.h"
#include "winsvc/windows_version.h"

namespace inst {

namespace {

// GetProcAddress answers a generic function pointer; going through
// void(*)() makes the conversion to the real type explicit.
template <typename Function>
Function FindFunction(HMODULE module, const char* name) {
  FARPROC found = GetProcAddress(module, name);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
using GetNativeSystemInfoFn = void(WINAPI*)(SYSTEM_INFO*);
using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, BOOL*);
using AllocateAndInitializeSidFn = BOOL(WINAPI*)(SID_IDENTIFIER_AUTHORITY*, BYTE, DWORD, DWORD, DWORD,
                                                 DWORD, DWORD, DWORD, DWORD, DWORD, PSID*);
using FreeSidFn = PVOID(WINAPI*)(PSID);
using CheckTokenMembershipFn = BOOL(WINAPI*)(HANDLE, PSID, BOOL*);

}  // namespace

void Win32GatherWindowsFacts(WindowsFacts* facts) {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  facts->versionRecordSize = sizeof version;
  bool haveVersion = GetVersionExA(&version) != FALSE;
  if (haveVersion) {
    facts->majorVersion = version.dwMajorVersion;
    facts->minorVersion = version.dwMinorVersion;
    facts->buildNumber = version.dwBuildNumber;
    facts->platformId = version.dwPlatformId;
  } else {
    facts->versionRecordSize = 0;
  }

  // Windows 8.1 and later report 6.2 to a program that declares no newer
  // compatibility; the NT layer tells the truth.
  if (!haveVersion || version.dwMajorVersion >= 6) {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    RtlGetVersionFn rtlGetVersion =
        ntdll != nullptr ? FindFunction<RtlGetVersionFn>(ntdll, "RtlGetVersion") : nullptr;
    if (rtlGetVersion != nullptr) {
      OSVERSIONINFOW wide = {};
      wide.dwOSVersionInfoSize = sizeof wide;
      if (rtlGetVersion(&wide) == 0) {
        facts->versionRecordSize = sizeof wide;
        facts->majorVersion = wide.dwMajorVersion;
        facts->minorVersion = wide.dwMinorVersion;
        facts->buildNumber = wide.dwBuildNumber;
        facts->platformId = wide.dwPlatformId;
      }
    }
  }

  HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
  if (kernel32 == nullptr) return;
  SYSTEM_INFO system = {};
  GetNativeSystemInfoFn getNativeSystemInfo =
      FindFunction<GetNativeSystemInfoFn>(kernel32, "GetNativeSystemInfo");
  if (getNativeSystemInfo != nullptr) {
    getNativeSystemInfo(&system);
  } else {
    GetSystemInfo(&system);
  }
  facts->processorArchitecture = system.wProcessorArchitecture;
  IsWow64ProcessFn isWow64Process = FindFunction<IsWow64ProcessFn>(kernel32, "IsWow64Process");
  if (isWow64Process != nullptr) {
    BOOL wow64 = FALSE;
    if (isWow64Process(GetCurrentProcess(), &wow64)) facts->wow64 = wow64 != FALSE ? 1 : 0;
  }
}

namespace {

// The membership question, asked through the security functions of advapi32.
bool AskAdministrators(HMODULE advapi32) {
  // Windows 95, 98, ME and NT 4.0 lack CheckTokenMembership: no rights to ask for.
  auto allocateSid = FindFunction<AllocateAndInitializeSidFn>(advapi32, "AllocateAndInitializeSid");
  auto freeSid = FindFunction<FreeSidFn>(advapi32, "FreeSid");
  auto checkMembership = FindFunction<CheckTokenMembershipFn>(advapi32, "CheckTokenMembership");
  if (allocateSid == nullptr || freeSid == nullptr || checkMembership == nullptr) return false;

  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (!allocateSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                   &administrators)) {
    return false;
  }
  // No token: the calling thread's own. Under user-account control an
  // administrator without raised rights has the group present but not
  // enabled, and the answer is false.
  BOOL member = FALSE;
  bool asked = checkMembership(nullptr, administrators, &member) != FALSE;
  freeSid(administrators);
  return asked && member != FALSE;
}

}  // namespace

bool Win32IsAdministrator() {
  HMODULE advapi32 = GetModuleHandleA("advapi32.dll");
  if (advapi32 != nullptr) return AskAdministrators(advapi32);
  // The stub need not import advapi32, and then nothing may have loaded it:
  // it is taken from the system folder by its full path, never searched for.
  char path[MAX_PATH];
  const char kName[] = "\\advapi32.dll";
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + sizeof kName > MAX_PATH) return false;
  lstrcpyA(path + length, kName);
  HMODULE loaded = LoadLibraryA(path);
  if (loaded == nullptr) return false;
  bool answer = AskAdministrators(loaded);
  FreeLibrary(loaded);
  return answer;
}

}  // namespace inst
