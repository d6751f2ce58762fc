// Heap texts and bounded appends. Every text is 8-bit, NUL-terminated; every
// block returned here belongs to the caller, who releases it with std::free.
// The "OrEnd" forms never return null: when the heap refuses they end the
// installation through OutOfMemory. The others return null instead.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace inst {

// The present pieces one after another; null pieces are skipped.
char* JoinTexts(std::initializer_list<const char*> pieces);
char* TryJoinTexts(std::initializer_list<const char*> pieces);

// printf-style formatting into a new block of exactly the text's length + 1.
// The work buffer starts at startSize bytes and grows by startSize.
char* FormatText(int startSize, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Appends as much of text to buffer as fits in limit bytes (terminator
// included). Returns buffer.
char* AppendBounded(char* buffer, const char* text, size_t limit);

void* AllocOrEnd(size_t bytes);
char* DuplicateOrEnd(const char* text);
void* AllocZeroed(size_t bytes);  // null for 0 bytes or when the heap refuses

// Frees *place and sets it to null.
template <typename T>
void FreeAndClear(T** place);
void FreeBlock(void* block);

template <typename T>
void FreeAndClear(T** place) {
  FreeBlock(const_cast<void*>(static_cast<const void*>(*place)));
  *place = nullptr;
}

}  // namespace inst
