/*
 * Checks names bound for Windows one path at a time. CheckRelativePath splits at each backslash or
 * slash and passes every part to NamePartFault. NamePartFault tries the faults in a fixed order
 * (empty, dot part, forbidden byte, trailing dot or blank, device name), so a part reports only
 * the first that applies. IsDeviceName compares the part's base name, uppercased for ASCII letters
 * only, with the fixed device words and the COM and LPT forms. Nothing is kept between calls.
 */
#include "format/safe_name.h"

#include <cstring>

namespace inst {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(const char* text, size_t length, const char* word) {
  size_t i = 0;
  for (; i < length && word[i] != '\0'; ++i) {
    if (Upper(text[i]) != word[i]) return false;
  }
  // Both ends must meet, so "CONX" against "CON" fails: the loop stops at 3 while the length is 4.
  return i == length && word[i] == '\0';
}

// Windows opens the device for the base name (up to the first dot, blanks
// before the dot dropped) whatever extension follows.
bool IsDeviceName(const char* part, size_t length) {
  size_t base = 0;
  while (base < length && part[base] != '.') ++base;
  while (base > 0 && part[base - 1] == ' ') --base;
  static const char* const kPlain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* word : kPlain) {
    if (EqualsIgnoringCase(part, base, word)) return true;
  }
  // COM and LPT need exactly one byte after the three letters: "COM1.txt" has base 4 and matches,
  // while "COM10" has base 5 and passes.
  if (base == 4 && (EqualsIgnoringCase(part, 3, "COM") || EqualsIgnoringCase(part, 3, "LPT"))) {
    const unsigned char digit = static_cast<unsigned char>(part[3]);
    return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

}  // namespace

bool IsForbiddenNameCharacter(char c) {
  return (c > 0 && c < 32) || (c != '\0' && std::strchr("<>:\"|?*", c) != nullptr);
}

NameFault NamePartFault(const char* part, size_t length) {
  if (length == 0) return NameFault::kEmptyPart;
  if ((length == 1 && part[0] == '.') || (length == 2 && part[0] == '.' && part[1] == '.')) {
    return NameFault::kDotPart;
  }
  for (size_t i = 0; i < length; ++i) {
    if (IsForbiddenNameCharacter(part[i])) return NameFault::kForbiddenCharacter;
  }
  const char last = part[length - 1];
  if (last == '.' || last == ' ') return NameFault::kTrailingDotOrBlank;
  return IsDeviceName(part, length) ? NameFault::kDeviceName : NameFault::kNone;
}

NameCheck CheckRelativePath(const char* path) {
  if (path == nullptr) return NameCheck{NameFault::kEmptyPart, 0, 0};
  size_t start = 0;
  for (size_t i = 0;; ++i) {
    if (path[i] == '\0' || IsSeparator(path[i])) {
      const NameFault fault = NamePartFault(path + start, i - start);
      // The walk stops at the first faulty part, or at the end with the last part's place. "a//b"
      // stops at the empty part that starts at 2 with length 0, and "a/" stops at the empty part
      // after the separator.
      if (fault != NameFault::kNone || path[i] == '\0') return NameCheck{fault, start, i - start};
      start = i + 1;
    }
  }
}

}  // namespace inst
