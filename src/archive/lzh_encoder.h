// -lh5- encoder: compresses a whole input into the bit stream that the
// LzhDecoder reads (8 KiB window, matches of 3..256 bytes, per-block static
// Huffman codes of at most 16 bits). The stream carries no length and no end
// marker: whoever stores it records the input's length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/lzh_decoder.h"

namespace inst {

enum class LzhEncodeMode {
  kDefault,  // hash chains with lazy matching: fast
  kBest,     // priced shortest-path parsing, several rounds: smaller, slower
  // The plain scheme of the format's first encoders (exhaustive longest
  // match, one-step lazy, small fixed blocks): a yardstick for benchmarks.
  kReference,
};

constexpr int32_t kLzhEncodeTooLarge = -3;  // input of 4 GiB or more (sizes are u32)

// Encodes the whole input range into the output range in one call, using the
// decoder record `state` only for its error and as the owner of the encoder's
// work block (state->encoderWork: one AllocZeroed block of about 20 MB made on
// first use and reused; DestroyDecoder frees it).
// Returns state->error when that is not 0; otherwise 1 when the whole stream
// fitted and 0 when the output range was too small (the bytes written are then
// incomplete and useless; state->error stays 0). Negative: kLzhBadHandle for a
// null argument, kLzhNoMemory when the work block cannot be had,
// kLzhEncodeTooLarge; none of these touches state->error.
// On return input->next is at input->end (taken counts the bytes) and
// output->next is past the bytes written.
int32_t EncodeStream(LzhDecoder* state, ByteRange* input, ByteRange* output,
                     LzhEncodeMode mode = LzhEncodeMode::kDefault);

// The same without a decoder record: a work block is made and freed per call.
// *written is the count of bytes stored at out.
int32_t EncodeLzhBytes(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, LzhEncodeMode mode,
                       size_t* written);

// Huffman code lengths (at most 16 bits) for an alphabet of n <= 510 symbols
// from their counts. Returns the only symbol when fewer than two symbols occur
// (every length 0; symbol 0 when none occurs), else -1; the lengths then fill
// the code space exactly, as the decoder requires.
int BuildLzhCodeLengths(int n, const uint32_t* freq, uint8_t* len);

}  // namespace inst
