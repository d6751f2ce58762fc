// -lh5- encoder: compresses a whole input into the bit stream that the
// LzhDecoder reads (8 KiB window, matches of 3..256 bytes, per-block static
// Huffman codes of at most 16 bits). The stream carries no length and no end
// marker: whoever stores it records the input's length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

enum class LzhEncodeMode {
  kDefault,  // hash chains with lazy matching: fast
  kBest,     // priced shortest-path parsing, several rounds: smaller, slower
};

constexpr int32_t kLzhEncodeNoMemory = -2;  // work buffers could not be had
constexpr int32_t kLzhEncodeTooLarge = -3;  // input of 4 GiB or more

// Encodes in[0..size) into out[0..capacity). Returns 1 when the whole stream
// fitted, 0 when the output was too small (what was written is then
// incomplete and useless), or a negative error above. *written is the count
// of bytes stored at out.
int32_t EncodeLzhBytes(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, LzhEncodeMode mode,
                       size_t* written);

}  // namespace inst
