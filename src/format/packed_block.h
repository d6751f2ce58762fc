// A block of bytes the stub carries packed in its resources (the built-in
// product's description): its length (4 bytes, little-endian), then the
// bytes as an -lh5- stream. Made at build time by tools/pack_builtin.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

constexpr size_t kPackedBlockHeaderSize = 4;

// The packed form of size bytes into out; its size, or 0 when it does not fit
// or cannot be made.
size_t PackBlock(const uint8_t* bytes, size_t size, uint8_t* out, size_t capacity);

// The bytes of a packed block as a new heap block (free with std::free) of
// *size bytes and a terminating zero; null when the packed form is damaged or
// memory runs out.
uint8_t* UnpackBlock(const uint8_t* packed, size_t packedSize, size_t* size);

}  // namespace inst
