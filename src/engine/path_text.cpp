#include "engine/path_text.h"

#include <cstring>

namespace inst {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (UpperAscii(*a) != UpperAscii(*b)) return false;
  }
  return *a == *b;
}

bool JoinPath(const char* folder, const char* name, char (&out)[kPathBufferSize]) {
  const size_t folderLength = std::strlen(folder);
  const bool addSeparator = folderLength > 0 && !IsSeparator(folder[folderLength - 1]);
  const size_t nameLength = std::strlen(name);
  const size_t total = folderLength + (addSeparator ? 1 : 0) + nameLength;
  if (total > kMaxPathLength) return false;
  std::memmove(out, folder, folderLength);
  size_t at = folderLength;
  if (addSeparator) out[at++] = '\\';
  std::memcpy(out + at, name, nameLength + 1);
  return true;
}

}  // namespace inst
