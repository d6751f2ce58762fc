// The winsvc members of each platform backend, kept in their own files so the
// backend tables only name them. Each group is defined where it compiles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace inst {

// Win32 (winsvc/windows_version_win32.cpp, platform/winsvc_win32.cpp).
void Win32GatherWindowsFacts(WindowsFacts* facts);
bool Win32IsAdministrator();
PlatformFind* Win32FindFirst(const char* pattern, FoundFile* found);
bool Win32FindNext(PlatformFind* find, FoundFile* found);
void Win32FindClose(PlatformFind* find);
size_t Win32GetCurrentFolder(char* buffer, size_t capacity);
bool Win32GetDiskFreeSpace(const char* root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                           uint32_t* freeClusters);

// POSIX (platform/winsvc_posix.cpp).
void PosixGatherWindowsFacts(WindowsFacts* facts);
bool PosixIsAdministrator();
PlatformFind* PosixFindFirst(const char* pattern, FoundFile* found);
bool PosixFindNext(PlatformFind* find, FoundFile* found);
void PosixFindClose(PlatformFind* find);
size_t PosixGetCurrentFolder(char* buffer, size_t capacity);
bool PosixGetDiskFreeSpace(const char* root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                           uint32_t* freeClusters);

}  // namespace inst
