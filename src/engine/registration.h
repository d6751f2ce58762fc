// The completed installation made known to Windows: its Uninstall key, in
// HKLM for all users or HKCU for the current user, with the values the
// system's list of programs shows and the commands that remove it
// ("<folder 0>\uninstall.exe" /UNINSTALL, and with /VERYSILENT for a quiet
// removal). The key is recorded (K) before it is made, so the uninstaller
// deletes it; a reinstall rewrites the same key.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace inst {

// The key under which the installations of a scope are listed, with its
// trailing backslash; a product's own key is its id below it.
inline constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The scope of the installation: HKLM unless the group or the shortcuts are
// the current user's.
bool IsMachineInstallation();

// Compacts the record, then writes the key and its values, each one logged.
void RegisterInstallation();

// Sets one value of an open key and logs it as "<keyText>\<name> = <value>"
// (a DWORD as its decimal number). False when it could not be set.
bool SetLoggedValue(PlatformKey* key, const char* keyText, const char* name, uint32_t type, const void* data,
                    uint32_t size);

}  // namespace inst
