// The winsvc members of each platform backend, kept in their own files so the
// backend tables only name them. Each group is defined where it compiles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace inst {

// Win32 (winsvc/windows_version_win32.cpp, platform/winsvc_win32.cpp).
void Win32GatherWindowsFacts(WindowsFacts* facts);
// Each Find group works as a session: First fills found with the first entry that matches and
// returns a handle, or null when nothing matches or the folder cannot be read. Next gives false at
// the end of the listing. Close ends the session and accepts null.
bool Win32IsAdministrator();
PlatformFind* Win32FindFirst(const char* pattern, FoundFile* found);
bool Win32FindNext(PlatformFind* find, FoundFile* found);
void Win32FindClose(PlatformFind* find);
// Returns the length without the terminator in both backends, or 0 on failure. The buffer holds
// the path only when the result is less than capacity.
size_t Win32GetCurrentFolder(char* buffer, size_t capacity);
// Free bytes are sectorsPerCluster × bytesPerSector × freeClusters. The POSIX backend reports one
// sector per cluster and caps freeClusters at 0xFFFFFFFF.
bool Win32GetDiskFreeSpace(const char* root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                           uint32_t* freeClusters);

// Win32 registry (platform/registry_win32.cpp).
PlatformKey* Win32RegistryOpen(uint32_t root, const char* subkey);
PlatformKey* Win32RegistryCreate(uint32_t root, const char* subkey);
void Win32RegistryClose(PlatformKey* key);
// size is in and out: the capacity of data on entry, and the value's size on return, even when the
// call fails.
bool Win32RegistryQueryValue(PlatformKey* key, const char* name, void* data, uint32_t* size);
// capacity counts the terminator; false at the end of the subkeys or when a name does not fit.
bool Win32RegistryEnumSubkey(PlatformKey* key, uint32_t index, char* name, uint32_t capacity);
bool Win32RegistrySetValue(PlatformKey* key, const char* name, uint32_t type, const void* data, uint32_t size);
bool Win32RegistryDeleteKey(uint32_t root, const char* subkey);
bool Win32RegistryDeleteValue(PlatformKey* key, const char* name);

// Win32 processes (platform/process_win32.cpp).
PlatformFile* Win32OpenProcessOutput(const char* path);
PlatformProcess* Win32StartProcess(const char* commandLine, PlatformFile* output);
bool Win32WaitProcess(PlatformProcess* process, uint32_t* exitCode);
bool Win32ChangeCurrentFolder(const char* path);
size_t Win32QueryFullLongPath(const char* path, char* buffer, size_t capacity);
bool Win32SearchProgramFile(const char* name);
PlatformFile* Win32OpenCapturedOutput(const char* path);

// POSIX (platform/winsvc_posix.cpp).
void PosixGatherWindowsFacts(WindowsFacts* facts);
// The POSIX backend never reports administrator rights, and its GatherWindowsFacts leaves the
// facts untouched.
bool PosixIsAdministrator();
// The POSIX backend accepts '\' separators, matches names without regard to case and lets "*.*"
// match every name.
PlatformFind* PosixFindFirst(const char* pattern, FoundFile* found);
bool PosixFindNext(PlatformFind* find, FoundFile* found);
void PosixFindClose(PlatformFind* find);
size_t PosixGetCurrentFolder(char* buffer, size_t capacity);
bool PosixGetDiskFreeSpace(const char* root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                           uint32_t* freeClusters);

}  // namespace inst
