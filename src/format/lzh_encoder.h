// -lh5- encoder: compresses an input into the bit stream that the LzhDecoder
// reads (8 KiB window, matches of 3..256 bytes, per-block static Huffman codes
// of at most 16 bits). The stream carries no length and no end marker:
// whoever stores it records the input's length. The input may come whole or
// in pieces of any size; either way the encoder holds a fixed amount of it
// (about 1 MiB) and the stream is the same.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/lzh_decoder.h"

namespace inst {

enum class LzhEncodeMode {
  kDefault,  // hash chains with lazy matching: fast
  kBest,     // priced shortest-path parsing, several rounds: smaller, slower
  // The plain scheme of the format's first encoders (exhaustive longest
  // match, one-step lazy, small fixed blocks): a yardstick for benchmarks.
  kReference,
};

constexpr int32_t kLzhEncodeTooLarge = -3;     // input of 4 GiB or more (sizes are u32)
constexpr int32_t kLzhEncodeSinkRefused = -4;  // the sink did not take the output

// The input bytes the encoder holds at most (8 KiB of history, 1 MiB to code
// and a look-ahead): inputs longer than this are coded in several passes over
// the buffer, which slides between them.
constexpr size_t kLzhEncodeBufferBytes = 8192 + (size_t{1} << 20) + 512;

// Receives a stream's bytes in order, in pieces of up to 64 KiB; returning
// false stops the encoder (kLzhEncodeSinkRefused).
struct LzhSink {
  void* context;
  bool (*write)(void* context, const uint8_t* bytes, size_t length);
};

// Encodes the whole input range into the output range in one call, using the
// decoder record `state` only for its error and as the owner of the encoder's
// work block (state->encoderWork: one heap block of about 22 MB made on first
// use and reused, of which the default mode touches a few MB; DestroyDecoder
// frees it).
// Returns state->error when that is not 0; otherwise 1 when the whole stream
// fitted and 0 when the output range was too small (the bytes written are then
// incomplete and useless; state->error stays 0). Negative: kLzhBadHandle for a
// null argument, kLzhNoMemory when the work block cannot be had,
// kLzhEncodeTooLarge; none of these touches state->error.
// On return input->next is at input->end (taken counts the bytes) and
// output->next is past the bytes written.
int32_t EncodeStream(LzhDecoder* state, ByteRange* input, ByteRange* output,
                     LzhEncodeMode mode = LzhEncodeMode::kDefault);

// A stream from an input in pieces: BeginEncode, EncodeMore for each piece
// (any sizes, empty ones too), FinishEncode; each returns 1 or a negative
// result, after which the stream is over (BeginEncode starts another). The
// work block is the record's encoderWork, as for EncodeStream, which must not
// be called while a stream is under way. kLzhBadHandle for null arguments or
// a call out of turn; kLzhEncodeTooLarge once the pieces reach 4 GiB.
int32_t BeginEncode(LzhDecoder* state, LzhSink sink, LzhEncodeMode mode = LzhEncodeMode::kDefault);
int32_t EncodeMore(LzhDecoder* state, const uint8_t* bytes, size_t length);
int32_t FinishEncode(LzhDecoder* state);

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
