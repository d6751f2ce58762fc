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

// folder + a separator (unless folder is empty or ends in one) + name into
// out; false, with out unchanged, when the result would pass kMaxPathLength.
bool JoinPath(const char* folder, const char* name, char (&out)[kPathBufferSize]);

}  // namespace inst
