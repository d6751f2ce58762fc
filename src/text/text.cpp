/*
 * Heap texts and fixed-buffer helpers over the platform allocator. TryJoinTexts and AllocZeroed
 * take their blocks from Sys().Allocate, and FreeBlock releases blocks with std::free.
 * BoundedLength and AppendBounded work inside buffers the caller already owns.
 */
#include "text/text.h"

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace inst {

// Two passes that both skip null pieces, so they agree. The first sums the lengths and the second
// copies. For {"C:", null, "\\x"} the total is 4, and a 5-byte block receives "C:\x".
char* TryJoinTexts(std::initializer_list<const char*> pieces) {
  size_t total = 0;
  for (const char* piece : pieces) {
    if (piece) total += std::strlen(piece);
  }
  char* joined = static_cast<char*>(Sys().Allocate(total + 1));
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

size_t BoundedLength(const char* text, size_t limit) {
  // When no terminator lies in the first limit bytes, the result is limit itself.
  const void* end = std::memchr(text, 0, limit);
  return end ? static_cast<size_t>(static_cast<const char*>(end) - text) : limit;
}

char* AppendBounded(char* buffer, const char* text, size_t limit) {
  if (limit == 0) return buffer;
  size_t length = std::strlen(buffer);
  // Buffer must already be terminated. A buffer holding limit-1 characters or more is left as it
  // is. With limit 8, "abc" plus "defghij" copies four characters and gives "abcdefg".
  if (length >= limit - 1) return buffer;
  char* cursor = buffer + length;
  char* last = buffer + limit - 1;
  while (*text && cursor < last) *cursor++ = *text++;
  *cursor = '\0';
  return buffer;
}

void* AllocZeroed(size_t bytes) {
  // A zero-byte request never reaches the allocator.
  if (bytes == 0) return nullptr;
  void* block = Sys().Allocate(bytes);
  if (block) std::memset(block, 0, bytes);
  return block;
}

void FreeBlock(void* block) { std::free(block); }

}  // namespace inst
