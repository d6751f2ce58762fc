// Path and folder operations on 8-bit path texts. Both '\' and '/' are
// separators everywhere here. A path has a drive prefix when its second
// character is ':' (the first two characters are then the drive, whatever
// the first one is). Nothing here shows a message or ends the installation:
// results say what happened and the caller words any failure. Texts returned
// are new heap blocks (release with std::free), null when memory runs out.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace inst {

// Six positions into the caller's own path text; nothing is copied.
// Invariant: start <= afterDrive <= dirEnd <= nameStart <= extStart <= end.
// The folder part is afterDrive..dirEnd and never holds the separator before
// the name (for C:\a.txt it is empty); the name with its extension is
// nameStart..end; the extension runs from its dot (extStart) to end, and
// extStart == end when there is none.
struct PathParts {
  const char* start;
  const char* afterDrive;  // start + 2 with a drive prefix, else start
  const char* dirEnd;
  const char* nameStart;
  const char* extStart;
  const char* end;  // the terminating NUL
};

bool IsPathSeparator(char c);

// Fills parts; does nothing when either argument is null.
void SplitPath(const char* path, PathParts* parts);

// The text after the drive is exactly one separator (\, C:\, C:/).
bool IsRootPath(const PathParts& parts);
// The text after the drive begins with a separator.
bool StartsAtRoot(const PathParts& parts);

// The attribute word of a path, or -1 when it is missing. A root always
// answers kAttrDirectory; the temporary and compressed bits are cleared.
int32_t GetPathAttributes(const char* path);

// An existing folder; a final separator is allowed. False for null.
bool IsDirectory(const char* path);
// An existing file with no attribute besides read-only, hidden and archive.
bool IsPlainFile(const char* path);

// Creates every missing folder of the path, shallowest first; stops at the
// first failure and answers false (the failed creation's last-error value
// stays in place; a component that exists as a file leaves it untouched).
// Empty paths and bare drives ("C:") succeed at once. The text is written
// while the call works and restored on every way out. beforeMaking, when
// given, is told of each folder just before it is made.
bool MakeDirectoryPath(char* path, void (*beforeMaking)(const char* folder) = nullptr);

// Every '\' and '/' of text becomes c; null does nothing.
void ReplaceSeparators(char* text, char c);

// The name with "(number)" just before its extension, replacing a number in
// parentheses that ends the base name; spaced puts a space before the '('.
// A negative number removes the number instead. Null for a null or empty name.
//   "Notes.lnk", 2, spaced -> "Notes (2).lnk";  "Notes (4).lnk", -1 -> "Notes.lnk"
char* MakeNumberedName(const char* name, int number, bool spaced);

// Rewrites a path in place: separator runs become one '\', "." and "name\.."
// components go, a final separator goes (a root stays a root); upperCase
// also upper-cases the letters.
void NormalizePath(char* path, bool upperCase);

// A listing pattern for a path: "*.*" for nothing, "?:" stays, a plain file
// stays, a folder gets "\*.*", anything else gets "*" for an empty base name
// and ".*" for a missing extension.
char* MakeSearchPattern(const char* path);

// One entry of a folder listing. Start with a zeroed record (DirEntry e{}).
struct DirEntry {
  uint8_t attributes;  // low byte of the attribute word
  uint16_t time;       // hours << 11 | minutes << 5 | seconds / 2, local time
  uint16_t date;       // years since 1980 << 9 | month << 5 | day
  uint32_t size;       // low 32 bits of the file size
  char name[14];       // the 8.3 name when the system has one, else the long name cut to 13
  uint32_t mode;       // ':' while drives are enumerated, else 0
  PlatformFind* listing;  // the open listing, null for none
};

enum : int { kDirEntryFound = 0, kDirEntryEnd = 1, kDirEntryNoDrive = -1 };

// With a pattern a new listing starts (closing one the record still holds);
// with null it continues. "." and ".." are passed over. The pattern "?:"
// enumerates drives, and no drive can be selected here: kDirEntryNoDrive.
int FindDirEntry(const char* pattern, DirEntry* entry);
// A listing line: the name in drive mode, "name\" for a folder, else
// "%-13s%7lu  %02d-%02d-%02d %02d:%02d" (name, size, month, day, year - 1900, hours, minutes).
char* FormatDirEntry(const DirEntry& entry);

// The current folder; null when its text has 260 characters or more.
char* GetCurrentFolder();

// Removes the folder, then each parent up to the first component (never the
// drive root). False as soon as one removal fails. Consumes the text: it ends
// as the last folder tried.
bool RemoveDirectoryPath(char* path);

// Free bytes on a drive (1 = A:), 0xFFFFFFFF when they do not fit in 32 bits,
// 0 when the drive cannot be asked.
uint32_t GetDiskFreeBytes(int drive);

}  // namespace inst
