/*
 * Wraps the heap and text helpers so that a failure never comes back to the caller: each routine
 * either returns a new block or ends the process through OutOfMemory. FormatText retries with a
 * larger work buffer until the text fits, then copies it into a block of exactly its size.
 */
#include "core/text_or_end.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/reports.h"
#include "platform/platform.h"
#include "text/format.h"
#include "text/text.h"

namespace inst {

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

char* JoinTexts(std::initializer_list<const char*> pieces) {
  char* joined = TryJoinTexts(pieces);
  if (!joined) OutOfMemory();
  return joined;
}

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
    // Example with startSize 100 and a 150-character text: at size 100 the bound is 99 and 150 >
    // 98, so the loop retries; at size 200, 150 <= 198 is accepted and copied out in 151 bytes.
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

}  // namespace inst
