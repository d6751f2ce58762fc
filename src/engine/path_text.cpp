/*
 * Builds and compares Windows-style path texts inside the fixed path buffer. Comparison treats
 * only ASCII letters without regard to case and counts '/' and '\' alike as separators. JoinPath
 * and SideName refuse a result longer than kMaxPathLength instead of cutting it, and SideNameRoom
 * predicts the room SideName's names take.
 */
#include "engine/path_text.h"

#include <cstring>

#include "format/safe_name.h"

namespace inst {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (UpperAscii(*a) != UpperAscii(*b)) return false;
  }
  // True only when both texts ended together: "ab" matches "AB" but not "abc".
  return *a == *b;
}

const char* LastPart(const char* path) {
  const char* last = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (IsSeparator(*p)) last = p + 1;
  }
  return last;
}

bool JoinPath(const char* folder, const char* name, char (&out)[kPathBufferSize]) {
  const size_t folderLength = std::strlen(folder);
  const bool addSeparator = folderLength > 0 && !IsSeparator(folder[folderLength - 1]);
  const size_t nameLength = std::strlen(name);
  const size_t total = folderLength + (addSeparator ? 1 : 0) + nameLength;
  if (total > kMaxPathLength) return false;
  // memmove because a caller may pass out as folder itself, appending a name in place; name must
  // not overlap out.
  std::memmove(out, folder, folderLength);
  size_t at = folderLength;
  if (addSeparator) out[at++] = '\\';
  std::memcpy(out + at, name, nameLength + 1);
  return true;
}

bool SideName(const char* path, const char* suffix, int attempt, char (&out)[kPathBufferSize]) {
  const char number[2] = {attempt > 0 ? static_cast<char>('0' + attempt) : '\0', '\0'};
  const size_t length = std::strlen(path);
  const size_t suffixLength = std::strlen(suffix);
  // The digit is counted even for attempt 0, which appends nothing, so every attempt for one path
  // takes the same form.
  if (length + suffixLength + 1 <= kMaxPathLength) {
    std::memmove(out, path, length);
    std::memcpy(out + length, suffix, suffixLength);
    std::memcpy(out + length + suffixLength, number, sizeof number);
    return true;
  }
  constexpr char kFallback[] = "~setup";
  char name[sizeof kFallback + sizeof number + 16];
  if (suffixLength >= 16) return false;
  std::memcpy(name, kFallback, sizeof kFallback);
  std::strcat(name, number);
  std::strcat(name, suffix);
  char folder[kPathBufferSize];
  size_t folderLength = 0;
  for (size_t i = 0; i < length; ++i) {
    // folderLength stops at the last separator and leaves it out; JoinPath adds one back, so
    // "C:\d\f" with ".~in" and attempt 2 gives "C:\d\~setup2.~in". With no separator the name
    // stands alone.
    if (IsSeparator(path[i])) folderLength = i;
  }
  std::memcpy(folder, path, folderLength);
  folder[folderLength] = '\0';
  return JoinPath(folder, name, out);
}

bool IsPlainFullPath(const char* path) {
  if (std::strlen(path) > kMaxPathLength) return false;
  const char drive = UpperAscii(path[0]);
  const char* root = drive >= 'A' && drive <= 'Z' && path[1] == ':' ? path + 2 : path;
  if (!IsSeparator(root[0])) return false;
  // "C:\" alone passes; for "C:\app\x" the text after the first separator, "app\x", is checked.
  return root[1] == '\0' || IsSafeRelativePath(root + 1);
}

size_t SideNameRoom(const char* name, const char* suffix) {
  const size_t length = std::strlen(name);
  const size_t suffixLength = std::strlen(suffix);
  size_t folderPart = 0;  // the name's own folders and their separator
  for (size_t i = 0; i < length; ++i) {
    if (IsSeparator(name[i])) folderPart = i + 1;
  }
  const size_t beside = length + suffixLength + 1;  // SideName keeps room for the digit here
  const size_t fallback = folderPart + std::strlen("~setup") + suffixLength;
  const size_t side = beside < fallback ? beside : fallback;
  // For "bin\tool.exe" with ".~in": beside is 17, fallback is 4 + 6 + 4 = 14, so 14, and never
  // less than the name's own 12.
  return side > length ? side : length;
}

}  // namespace inst
