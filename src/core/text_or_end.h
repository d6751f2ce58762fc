// Heap texts that never come back null: when the heap refuses, they end the
// installation through OutOfMemory (core/reports.h). Every block belongs to
// the caller, who releases it with std::free. The forms that return null
// instead are text/text.h's.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace inst {

void* AllocOrEnd(size_t bytes);
char* DuplicateOrEnd(const char* text);

// The present pieces one after another; null pieces are skipped.
char* JoinTexts(std::initializer_list<const char*> pieces);

// printf-style formatting into a new block of exactly the text's length + 1.
// The work buffer starts at startSize bytes and grows by startSize.
char* FormatText(int startSize, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace inst
