// Path texts as the extraction builds and compares them: joined in a
// 260-byte buffer, compared as Windows compares file names (ASCII letters
// without regard to case).
#pragma once

#include <cstddef>

#include "core/install_state.h"

namespace inst {

constexpr size_t kMaxPathLength = kPathBufferSize - 1;  // 259 characters

bool IsSeparator(char c);
char UpperAscii(char c);
bool EqualIgnoringCase(const char* a, const char* b);
// The part after the last separator (the whole path when it has none).
const char* LastPart(const char* path);

// folder + a separator (unless folder is empty or ends in one) + name into
// out; false, with out unchanged, when the result would pass kMaxPathLength.
bool JoinPath(const char* folder, const char* name, char (&out)[kPathBufferSize]);

// Names of the installer's own files beside a file: number attempt (0..9) is
// path + suffix (+ the digit, from 1), or, where that passes a path's
// length, "~setup" (+ the digit) + suffix in path's folder. False when
// neither fits. The caller creates the file only where nothing stands, and
// tries the next number otherwise.
constexpr int kSideNameTries = 10;

// A full path as the installer writes files: a drive, a colon and a
// separator (or, on a system without drives, a separator), then nothing or
// what passes as an entry's name (format/safe_name.h: no "." or ".." part,
// no device name, no colon); at most kMaxPathLength characters. Paths read
// back from a file of the installer's own are held to it.
bool IsPlainFullPath(const char* path);

// The side name of the work file an entry is written to before it replaces its target.
inline constexpr char kWorkSuffix[] = ".~in";
bool SideName(const char* path, const char* suffix, int attempt, char (&out)[kPathBufferSize]);

// The characters below its folder (after the folder and a separator) that
// writing the relative name needs: the name itself and its first side name
// with suffix, whichever of SideName's two forms is shorter.
size_t SideNameRoom(const char* name, const char* suffix);

}  // namespace inst
