// The shell members of each platform backend, kept in their own files so the
// backend tables only name them. Each group is defined where it compiles.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace inst {

// Win32 (platform/shell_win32.cpp).
bool Win32ShellSpecialFolderPath(int csidl, char* buffer);
bool Win32ShellFolderPath(int csidl, char* buffer);
bool Win32ShellBrowseFolder(WindowHandle owner, const char* caption, const char* prompt, const char* initialFolder,
                            char* buffer);
void Win32ShellOpen(WindowHandle owner, const char* path);
int32_t Win32WriteShellLink(const char* linkPath, const ShellLinkFields* fields);
bool Win32ReadShellLink(const char* linkPath, int field, char* buffer);
bool Win32MakeTempFile(const char* folder, const char* prefix, char* buffer);
bool Win32RunAndWait(const char* program, const char* commandLine);
void Win32BringToTop(WindowHandle window);

}  // namespace inst
