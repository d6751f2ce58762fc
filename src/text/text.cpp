#include "text/text.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "text/format.h"
#include "core/reports.h"

namespace inst {

namespace {

char* Join(std::initializer_list<const char*> pieces, bool endWhenRefused) {
  size_t total = 0;
  for (const char* piece : pieces) {
    if (piece) total += std::strlen(piece);
  }
  char* joined = static_cast<char*>(endWhenRefused ? AllocOrEnd(total + 1) : Sys().Allocate(total + 1));
  if (!joined) return nullptr;
  char* cursor = joined;
  for (const char* piece : pieces) {
    if (!piece) continue;
    size_t length = std::strlen(piece);
    std::memcpy(cursor, piece, length);
    cursor += length;
  }
  *cursor = '\0';
  return joined;
}

}  // namespace

char* JoinTexts(std::initializer_list<const char*> pieces) { return Join(pieces, true); }

char* TryJoinTexts(std::initializer_list<const char*> pieces) { return Join(pieces, false); }

char* FormatText(int startSize, const char* format, ...) {
  const int64_t step = startSize > 0 ? startSize : 1;
  int64_t size = step;
  for (;;) {
    if (size > INT32_MAX) OutOfMemory();
    char* work = static_cast<char*>(AllocOrEnd(static_cast<size_t>(size)));
    va_list args;
    va_start(args, format);
    // Bound size - 1, and only a text of at most size - 2 characters is taken:
    // that holds under both conventions of FormatInto.
    int written = FormatInto(work, static_cast<size_t>(size - 1), format, args);
    va_end(args);
    if (written >= 0 && written <= size - 2) {
      work[written] = '\0';
      char* text = DuplicateOrEnd(work);
      std::free(work);
      return text;
    }
    std::free(work);
    size += step;
  }
}

char* AppendBounded(char* buffer, const char* text, size_t limit) {
  if (limit == 0) return buffer;
  size_t length = std::strlen(buffer);
  if (length >= limit - 1) return buffer;
  char* cursor = buffer + length;
  char* last = buffer + limit - 1;
  while (*text && cursor < last) *cursor++ = *text++;
  *cursor = '\0';
  return buffer;
}

void* AllocOrEnd(size_t bytes) {
  void* block = Sys().Allocate(bytes ? bytes : 1);
  if (!block) OutOfMemory();
  return block;
}

char* DuplicateOrEnd(const char* text) {
  size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(AllocOrEnd(size));
  std::memcpy(copy, text, size);
  return copy;
}

void* AllocZeroed(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* block = Sys().Allocate(bytes);
  if (block) std::memset(block, 0, bytes);
  return block;
}

void FreeBlock(void* block) { std::free(block); }

}  // namespace inst
