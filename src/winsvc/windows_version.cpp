/*
 * Classifies the running Windows by testing WindowsFacts against a constant table of release rows,
 * each checking the platform id, up to two major/minor version spans, the processor, a non-zero
 * version record and a build range. The exclusive rows come first and FindRelease takes the first
 * that holds for the display name and folder ids; the two trailing group rows are reached only
 * through IsRelease. Facts are queried once through Sys().QueryWindowsFacts and cached, the
 * argument-free overloads read that cache, and ForgetWindowsFacts empties it so the next call
 * queries again.
 */
#include "winsvc/windows_version.h"

#include "platform/platform.h"

namespace inst {

namespace {

// The table is kept in bytes (it is in every installer): versions, build
// limits and the processor fit, with these marks for what is not tested.
constexpr uint8_t kAnyMajor = 0xFF;  // the row does not test the major version
// Distinct from kAnyMajor, so an unused span never matches any version.
constexpr uint8_t kNoSpan = 0xFE;    // an unused second version span
// Same byte as kAnyMajor, but meaningful only in minorLast.
constexpr uint8_t kAnyMinor = 0xFF;  // as a span's last minor version: no upper limit
// Compared with facts.processorArchitecture; -1 skips the test.
constexpr int8_t kAnyProcessor = -1;
constexpr uint16_t kNoLimit = 0xFFFF;  // as the last build: no upper limit
// Splits major 10 on 64-bit: build 19045 is Win10x64 (last build 21999), build 22631 is Win11x64.
// The 32-bit Win10 row has no build limit.
constexpr uint16_t kWin11FirstBuild = 22000;

// One version alternative: a major version (or kAnyMajor) with a range of
// minor versions, both ends included.
struct VersionSpan {
  uint8_t major;
  uint8_t minorFirst;
  uint8_t minorLast;  // kAnyMinor: no limit
};

// One release: it holds when every tested field matches. A row matches a
// version when either of its spans does.
struct ReleaseRow {
  // Must equal the row's index in kReleaseRows; the static_asserts below enforce it.
  WindowsRelease release;
  // Compared for equality; no row accepts any platform.
  uint8_t platformId;
  VersionSpan spans[2];
  int8_t processor;   // kAnyProcessor, or the architecture that must match
  // Set only for the Windows 8, 10 and 11 rows; the group rows leave it off.
  bool needsVersion;  // the version record size must be non-zero
  uint16_t buildFirst;
  uint16_t buildLast;  // kNoLimit: none
  // FindRelease never returns the group rows, so GetWindowsName never yields this null.
  const char* displayName;  // null for the wide groups
  // Holds one or two folder ids; the second is null for releases with a single one.
  WindowsFolderIds folders;
};

// Fills the second span of every row that tests only one version range.
constexpr VersionSpan kNone = {kNoSpan, 0, 0};

// The whole rule. Rows up to kReleaseCount are mutually exclusive, so the
// first one that holds names the release.
constexpr ReleaseRow kReleaseRows[kReleaseRowCount] = {
    {WindowsRelease::Win95, kPlatformWin9x, {{kAnyMajor, 0, 0}, kNone}, kAnyProcessor, false, 0, kNoLimit,
     "Windows 95", {"Win95", nullptr}},
    {WindowsRelease::Win98, kPlatformWin9x, {{kAnyMajor, 1, 89}, kNone}, kAnyProcessor, false, 0, kNoLimit,
     "Windows 98", {"Win98", nullptr}},
    {WindowsRelease::WinME, kPlatformWin9x, {{kAnyMajor, 90, kAnyMinor}, kNone}, kAnyProcessor, false, 0,
     kNoLimit, "Windows ME", {"WinME", nullptr}},
    {WindowsRelease::WinNT4, kPlatformNt, {{4, 0, kAnyMinor}, kNone}, kAnyProcessor, false, 0, kNoLimit,
     "Windows NT", {"WinNT", nullptr}},
    {WindowsRelease::Win2000, kPlatformNt, {{5, 0, 0}, kNone}, kAnyProcessor, false, 0, kNoLimit,
     "Windows 2000", {"Win2K", nullptr}},
    {WindowsRelease::WinXP, kPlatformNt, {{5, 1, 1}, kNone}, kProcessorX86, false, 0, kNoLimit,
     "Windows XP", {"WinXP", "WinXP64"}},
    {WindowsRelease::WinServer2003, kPlatformNt, {{5, 2, 2}, kNone}, kProcessorX86, false, 0, kNoLimit,
     "Windows Server 2003", {"WinXP", "WinXP64"}},
    {WindowsRelease::WinXP64, kPlatformNt, {{5, 2, 2}, kNone}, kProcessorX64, false, 0, kNoLimit,
     "Windows XP 64-Bit", {"WinXP", "WinXP64"}},
    {WindowsRelease::WinVista, kPlatformNt, {{6, 0, 0}, kNone}, kProcessorX86, false, 0, kNoLimit,
     "Windows Vista 32-Bit", {"WinVS", "WinVSx64"}},
    {WindowsRelease::WinVista64, kPlatformNt, {{6, 0, 0}, kNone}, kProcessorX64, false, 0, kNoLimit,
     "Windows Vista 64-Bit", {"WinVS", "WinVSx64"}},
    {WindowsRelease::Win7, kPlatformNt, {{6, 1, 1}, kNone}, kProcessorX86, false, 0, kNoLimit,
     "Windows 7 32-Bit", {"Win7", "Win7x64"}},
    {WindowsRelease::Win7x64, kPlatformNt, {{6, 1, 1}, kNone}, kProcessorX64, false, 0, kNoLimit,
     "Windows 7 64-Bit", {"Win7", "Win7x64"}},
    {WindowsRelease::Win8, kPlatformNt, {{6, 2, 3}, kNone}, kProcessorX86, true, 0, kNoLimit,
     "Windows 8 32-Bit", {"Win8", "Win8x64"}},
    {WindowsRelease::Win8x64, kPlatformNt, {{6, 2, 3}, kNone}, kProcessorX64, true, 0, kNoLimit,
     "Windows 8 64-Bit", {"Win8", "Win8x64"}},
    {WindowsRelease::Win10, kPlatformNt, {{10, 0, 0}, kNone}, kProcessorX86, true, 0, kNoLimit,
     "Windows 10 32-Bit", {"Win10", "Win10x64"}},
    {WindowsRelease::Win10x64, kPlatformNt, {{10, 0, 0}, kNone}, kProcessorX64, true, 0,
     kWin11FirstBuild - 1, "Windows 10 64-Bit", {"Win10", "Win10x64"}},
    {WindowsRelease::Win11x64, kPlatformNt, {{10, 0, 0}, kNone}, kProcessorX64, true, kWin11FirstBuild,
     kNoLimit, "Windows 11 64-Bit", {"Win11", "Win11x64"}},
    {WindowsRelease::Win8To11, kPlatformNt, {{6, 2, 3}, {10, 0, 0}}, kProcessorX86, false, 0, kNoLimit,
     nullptr, {nullptr, nullptr}},
    {WindowsRelease::Win8To11x64, kPlatformNt, {{6, 2, 3}, {10, 0, 0}}, kProcessorX64, false, 0, kNoLimit,
     nullptr, {nullptr, nullptr}},
};

// IsRelease indexes the table by the enumeration.
constexpr bool RowsFollowEnumeration() {
  // Each row's release value must equal its position, since IsRelease indexes the table by that
  // value.
  for (int i = 0; i < kReleaseRowCount; ++i) {
    if (static_cast<int>(kReleaseRows[i].release) != i) return false;
  }
  return true;
}
static_assert(RowsFollowEnumeration(), "release rows out of enumeration order");
// FindRelease stops at kReleaseCount, so the exclusive rows must end with Win11x64.
static_assert(static_cast<int>(WindowsRelease::Win11x64) + 1 == kReleaseCount, "exclusive releases");
static_assert(static_cast<int>(WindowsRelease::Win8To11x64) + 1 == kReleaseRowCount, "row count");

bool SpanMatches(const VersionSpan& span, const WindowsFacts& facts) {
  if (span.major == kNoSpan) return false;
  if (span.major != kAnyMajor && span.major != facts.majorVersion) return false;
  // Both ends included: {6, 2, 3} matches 6.2 and 6.3 but not 6.1; on the 9x platform minor 0 is
  // Windows 95, 10 is 98 and 90 is ME.
  return facts.minorVersion >= span.minorFirst && (span.minorLast == kAnyMinor || facts.minorVersion <= span.minorLast);
}

// Every tested field must hold; either span may supply the version, which is how the Win8To11 rows
// accept 6.2, 6.3 and 10.0.
bool RowMatches(const ReleaseRow& row, const WindowsFacts& facts) {
  if (facts.platformId != row.platformId) return false;
  if (!SpanMatches(row.spans[0], facts) && !SpanMatches(row.spans[1], facts)) return false;
  if (row.processor != kAnyProcessor && row.processor != facts.processorArchitecture) return false;
  if (row.needsVersion && facts.versionRecordSize == 0) return false;
  return facts.buildNumber >= row.buildFirst && (row.buildLast == kNoLimit || facts.buildNumber <= row.buildLast);
}

// The exclusive row that holds, or null.
const ReleaseRow* FindRelease(const WindowsFacts& facts) {
  // Only the exclusive rows are searched; the first match wins, and their exclusivity makes order
  // irrelevant.
  for (int i = 0; i < kReleaseCount; ++i) {
    if (RowMatches(kReleaseRows[i], facts)) return &kReleaseRows[i];
  }
  return nullptr;
}

// ASCII only; other bytes compare unchanged.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  }
  // Both texts must end together: "Win7" against "Win7x64" is false.
  return *a == *b;
}

// A versionRecordSize of 0 marks the facts as not yet gathered.
WindowsFacts g_facts;  // zero until the seam obtained a version

}  // namespace

// Out-of-range values answer false; unlike FindRelease, this reaches the group rows too.
bool IsRelease(const WindowsFacts& facts, WindowsRelease release) {
  int index = static_cast<int>(release);
  if (index < 0 || index >= kReleaseRowCount) return false;
  return RowMatches(kReleaseRows[index], facts);
}

bool IsWin95(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win95); }
bool IsWin98(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win98); }
bool IsWinME(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::WinME); }
bool IsWinNT4(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::WinNT4); }
bool IsWin2000(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win2000); }
bool IsWinXP(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::WinXP); }
bool IsWinServer2003(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::WinServer2003); }
bool IsWinXP64(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::WinXP64); }
bool IsWinVista(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::WinVista); }
bool IsWinVista64(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::WinVista64); }
bool IsWin7(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win7); }
bool IsWin7x64(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win7x64); }
bool IsWin8(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win8); }
bool IsWin8x64(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win8x64); }
bool IsWin10(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win10); }
bool IsWin10x64(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win10x64); }
bool IsWin11x64(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win11x64); }
bool IsWin8To11(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win8To11); }
bool IsWin8To11x64(const WindowsFacts& f) { return IsRelease(f, WindowsRelease::Win8To11x64); }
// Read from the gathered flag alone; any non-zero value counts.
bool IsWow64(const WindowsFacts& f) { return f.wow64 != 0; }
// Judged by processor architecture only, whatever the release.
bool Is64BitWindows(const WindowsFacts& f) { return f.processorArchitecture == kProcessorX64; }
bool IsNot64BitWindows(const WindowsFacts& f) { return !Is64BitWindows(f); }

const char* GetWindowsName(const WindowsFacts& facts) {
  const ReleaseRow* row = FindRelease(facts);
  return row != nullptr ? row->displayName : "Windows ???";
}

const WindowsFolderIds* GetWindowsFolderIds(const WindowsFacts& facts) {
  const ReleaseRow* row = FindRelease(facts);
  // A pointer into the constant table, valid for the program's life; null for an unknown release.
  return row != nullptr ? &row->folders : nullptr;
}

bool FolderSuitsWindows(const char* folderName, const WindowsFacts& facts) {
  const WindowsFolderIds* ids = GetWindowsFolderIds(facts);
  if (ids == nullptr || folderName == nullptr) return false;
  // Every exclusive row has a first id, so only the second needs a null test. On Win7x64,
  // "win7X64" and "Win7" suit, "Win8" does not.
  return EqualIgnoringCase(folderName, ids->first) ||
         (ids->second != nullptr && EqualIgnoringCase(folderName, ids->second));
}

bool IsForeignReleaseFolder(const char* folderName, const WindowsFacts& facts) {
  // An unknown release is never foreign; for a known one a null folder name counts as foreign,
  // since it suits nothing.
  return GetWindowsFolderIds(facts) != nullptr && !FolderSuitsWindows(folderName, facts);
}

const WindowsFacts& GatherWindowsFacts() {
  // A query that leaves the record size at 0 is repeated on every later call.
  if (g_facts.versionRecordSize == 0) {
    WindowsFacts fresh = {};
    // Filled into a zeroed local copy and then assigned whole, so the cache never holds a
    // half-filled record.
    Sys().QueryWindowsFacts(&fresh);
    g_facts = fresh;
  }
  return g_facts;
}

void ForgetWindowsFacts() { g_facts = WindowsFacts{}; }

// Each argument-free form goes through the cache, querying only on first use or after
// ForgetWindowsFacts.
bool IsWin95() { return IsWin95(GatherWindowsFacts()); }
bool IsWin98() { return IsWin98(GatherWindowsFacts()); }
bool IsWinME() { return IsWinME(GatherWindowsFacts()); }
bool IsWinNT4() { return IsWinNT4(GatherWindowsFacts()); }
bool IsWin2000() { return IsWin2000(GatherWindowsFacts()); }
bool IsWinXP() { return IsWinXP(GatherWindowsFacts()); }
bool IsWinServer2003() { return IsWinServer2003(GatherWindowsFacts()); }
bool IsWinXP64() { return IsWinXP64(GatherWindowsFacts()); }
bool IsWinVista() { return IsWinVista(GatherWindowsFacts()); }
bool IsWinVista64() { return IsWinVista64(GatherWindowsFacts()); }
bool IsWin7() { return IsWin7(GatherWindowsFacts()); }
bool IsWin7x64() { return IsWin7x64(GatherWindowsFacts()); }
bool IsWin8() { return IsWin8(GatherWindowsFacts()); }
bool IsWin8x64() { return IsWin8x64(GatherWindowsFacts()); }
bool IsWin10() { return IsWin10(GatherWindowsFacts()); }
bool IsWin10x64() { return IsWin10x64(GatherWindowsFacts()); }
bool IsWin11x64() { return IsWin11x64(GatherWindowsFacts()); }
bool IsWin8To11() { return IsWin8To11(GatherWindowsFacts()); }
bool IsWin8To11x64() { return IsWin8To11x64(GatherWindowsFacts()); }
bool IsWow64() { return IsWow64(GatherWindowsFacts()); }
bool Is64BitWindows() { return Is64BitWindows(GatherWindowsFacts()); }
bool IsNot64BitWindows() { return IsNot64BitWindows(GatherWindowsFacts()); }
const char* GetWindowsName() { return GetWindowsName(GatherWindowsFacts()); }
const WindowsFolderIds* GetWindowsFolderIds() { return GetWindowsFolderIds(GatherWindowsFacts()); }
bool FolderSuitsWindows(const char* folderName) {
  return FolderSuitsWindows(folderName, GatherWindowsFacts());
}
bool IsForeignReleaseFolder(const char* folderName) {
  return IsForeignReleaseFolder(folderName, GatherWindowsFacts());
}

// Not cached: the system is asked on every call.
bool IsAdministrator() { return Sys().QueryAdministrator(); }

}  // namespace inst
