// Heap texts and bounded appends. Every text is 8-bit, NUL-terminated; every
// block returned here belongs to the caller, who releases it with std::free.
// These return null when the heap refuses; the forms that end the
// installation instead are core/text_or_end.h's.
#pragma once

#include <cstddef>
#include <initializer_list>

namespace inst {

// The present pieces one after another; null pieces are skipped.
char* TryJoinTexts(std::initializer_list<const char*> pieces);

// Appends as much of text to buffer as fits in limit bytes (terminator
// included). Returns buffer.
char* AppendBounded(char* buffer, const char* text, size_t limit);

// The length of text, at most limit: strnlen, which the C runtime of the
// older Windows releases lacks (a static copy would bring unwind tables).
size_t BoundedLength(const char* text, size_t limit);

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
