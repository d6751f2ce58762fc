// Facts about the running Windows and the questions the installer asks of
// them. The rule that maps facts to a release lives in one table
// (windows_version.cpp); every question has a pure form over a WindowsFacts
// value, which tests call directly, and an argument-less form that gathers the
// process's facts first (through the platform seam) and asks the pure form.
#pragma once

#include <cstdint>

namespace inst {

// The version record's fields, the machine's processor and the WOW64 flag.
// A zero-filled value means "nothing gathered yet".
struct WindowsFacts {
  uint32_t versionRecordSize;      // non-zero once a version was obtained
  uint32_t majorVersion;           // 4, 5, 6, 10
  uint32_t minorVersion;           // 0, 1, 2, 3, 10, 90
  uint32_t buildNumber;            // e.g. 22000
  uint32_t platformId;             // kPlatformWin9x, kPlatformNt; others match no release
  uint16_t processorArchitecture;  // of the machine, not the process: kProcessorX86, kProcessorX64
  int32_t wow64;                   // non-zero: a 32-bit program on a 64-bit Windows
};

enum : uint32_t { kPlatformWin9x = 1, kPlatformNt = 2 };
enum : uint16_t { kProcessorX86 = 0, kProcessorX64 = 9, kProcessorArm64 = 12 };

// Every release the installer tells apart, in the table's order. The first
// kReleaseCount are mutually exclusive and each has a display name and driver
// folder identifiers; the two wide groups after them overlap the others.
enum class WindowsRelease : uint8_t {
  Win95,
  Win98,
  WinME,
  WinNT4,
  Win2000,
  WinXP,
  WinServer2003,
  WinXP64,
  WinVista,
  WinVista64,
  Win7,
  Win7x64,
  Win8,
  Win8x64,
  Win10,
  Win10x64,
  Win11x64,
  Win8To11,
  Win8To11x64,
};
constexpr int kReleaseCount = 17;  // the mutually exclusive releases
constexpr int kReleaseRowCount = 19;

// Driver subfolder identifiers of a release: one for 32-bit and one for
// 64-bit drivers; the old releases have only the first (second is null).
struct WindowsFolderIds {
  const char* first;
  const char* second;
};

// --- pure forms
bool IsRelease(const WindowsFacts& facts, WindowsRelease release);
bool IsWin95(const WindowsFacts& facts);
bool IsWin98(const WindowsFacts& facts);
bool IsWinME(const WindowsFacts& facts);
bool IsWinNT4(const WindowsFacts& facts);
bool IsWin2000(const WindowsFacts& facts);
bool IsWinXP(const WindowsFacts& facts);
bool IsWinServer2003(const WindowsFacts& facts);
bool IsWinXP64(const WindowsFacts& facts);
bool IsWinVista(const WindowsFacts& facts);
bool IsWinVista64(const WindowsFacts& facts);
bool IsWin7(const WindowsFacts& facts);
bool IsWin7x64(const WindowsFacts& facts);
bool IsWin8(const WindowsFacts& facts);
bool IsWin8x64(const WindowsFacts& facts);
bool IsWin10(const WindowsFacts& facts);
bool IsWin10x64(const WindowsFacts& facts);
bool IsWin11x64(const WindowsFacts& facts);
bool IsWin8To11(const WindowsFacts& facts);
bool IsWin8To11x64(const WindowsFacts& facts);
bool IsWow64(const WindowsFacts& facts);
bool Is64BitWindows(const WindowsFacts& facts);
bool IsNot64BitWindows(const WindowsFacts& facts);
// The display name of the one release that holds, or "Windows ???". A
// constant text: never freed.
const char* GetWindowsName(const WindowsFacts& facts);
// The identifiers of the release that holds; null when none holds.
const WindowsFolderIds* GetWindowsFolderIds(const WindowsFacts& facts);
// True when folderName equals either identifier of the running release,
// ignoring case; false when it does not or when no release holds.
bool FolderSuitsWindows(const char* folderName, const WindowsFacts& facts);
// True when a release holds and folderName is neither of its identifiers:
// a driver folder meant for another Windows.
bool IsForeignReleaseFolder(const char* folderName, const WindowsFacts& facts);

// --- the process's facts, gathered once through the platform seam. When the
// seam could obtain no version, the next question gathers again.
const WindowsFacts& GatherWindowsFacts();
// Drops the gathered facts so the next question asks the seam again (tests
// that install another platform use it).
void ForgetWindowsFacts();

bool IsWin95();
bool IsWin98();
bool IsWinME();
bool IsWinNT4();
bool IsWin2000();
bool IsWinXP();
bool IsWinServer2003();
bool IsWinXP64();
bool IsWinVista();
bool IsWinVista64();
bool IsWin7();
bool IsWin7x64();
bool IsWin8();
bool IsWin8x64();
bool IsWin10();
bool IsWin10x64();
bool IsWin11x64();
bool IsWin8To11();
bool IsWin8To11x64();
bool IsWow64();
bool Is64BitWindows();
bool IsNot64BitWindows();
const char* GetWindowsName();
const WindowsFolderIds* GetWindowsFolderIds();
bool FolderSuitsWindows(const char* folderName);
bool IsForeignReleaseFolder(const char* folderName);

// Whether the process runs with the built-in Administrators group present and
// enabled in its token. Asked of the platform on every call; nothing is kept.
bool IsAdministrator();

}  // namespace inst
