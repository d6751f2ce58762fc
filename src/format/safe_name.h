// The one rule for a name the installer hands to Windows below a folder of
// its own choosing: entry names of a distribution (the installer and mkdist),
// paths read back from an installation's record, and folders the user types.
// A name that passes names the file or folder that was checked, and nothing
// else: no other folder, drive, data stream or device.
//
// Names are 8-bit texts in the ANSI code page. The superscript digits one,
// two and three, which Windows counts in COM and LPT device names, are bytes
// 0xB9, 0xB2 and 0xB3 in the Western code page; those bytes are refused after
// COM and LPT whatever the code page, since the code page of the machine the
// installer runs on decides what they are.
#pragma once

#include <cstddef>

namespace inst {

enum class NameFault {
  kNone,
  kEmptyPart,            // an empty name, or a leading, doubled or trailing separator
  kDotPart,              // "." or ".."
  kForbiddenCharacter,   // IsForbiddenNameCharacter (':' names drives and data streams)
  kTrailingDotOrBlank,   // Windows drops them, so the name opened is another one
  kDeviceName,           // CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1-9, LPT1-9,
                         // with or without an extension, in any letter case
};

// A control character (1..31) or one of < > : " | ? *. Separators are not
// part of a name, so they are not among them.
bool IsForbiddenNameCharacter(char c);

// The fault of one part of a path (length bytes, no separator in it).
NameFault NamePartFault(const char* part, size_t length);

// The first faulty part of a relative path whose parts are separated by '\'
// or '/'; fault kNone (and the last part's place) when every part passes.
struct NameCheck {
  NameFault fault;
  size_t partStart;   // where the part begins in the path
  size_t partLength;
};
NameCheck CheckRelativePath(const char* path);

inline bool IsSafeRelativePath(const char* path) { return CheckRelativePath(path).fault == NameFault::kNone; }

}  // namespace inst
