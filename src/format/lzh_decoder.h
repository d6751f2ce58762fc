// The -lh5- decoder: LZ77 over an 8 KiB dictionary with static Huffman codes
// sent at the head of each block (literal/length code C, distance code P, and
// the code-length code T that carries the C lengths). The stream stands alone:
// no archive header, no end marker; the caller knows how many bytes it decodes
// to and stops asking when it has them.
//
// The decoder is a resumable state machine over caller-supplied ByteRanges. It
// does no I/O and allocates nothing after CreateDecoder. Each DecodeChunk call
// produces n = min(output end - output next, 8192) bytes; every call but the
// last must ask for 8192, because dictionary positions carried from one call to
// the next assume the previous call produced a whole window. A match may run
// across the boundary of two calls.
//
// The input range of a call holds the rest of the stream, or at least as much
// of it as the call can use. Past its end the reader looks ahead in zero bits
// (the last code of a stream may be shorter than the look-ahead), but a call
// whose codes take bits from beyond the end has decoded something the stream
// does not hold: it fails the decoder for good with kLzhPastEnd. Without this,
// a zero-length stream would decode to any number of zero bytes, whose CRC-16
// is 0. A bad code table fails the decoder for good too: the failing call and
// every later one return the same result.
//
// The state record is shared with the encoder (lzh_encoder.h), which keeps its
// own work buffers behind `encoderWork`.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

// Memory handed to the codec. As input: bytes are read at next, which advances
// (and taken counts each byte read) until it reaches end. As output: bytes are
// written at next up to end, and next advances.
struct ByteRange {
  uint8_t* next;
  uint8_t* end;
  uint32_t taken;
};

// Results. Every failure is negative.
constexpr int kLzhOk = 0;
constexpr int kLzhBadHandle = -1;  // absent handle, or one that already holds a decoder
constexpr int kLzhNoMemory = -2;
constexpr int kLzhBadTable = -10;  // the stream is not -lh5- data; latched
constexpr int kLzhPastEnd = -11;   // codes ran past the end of the input; latched

// Stream parameters.
constexpr int kLzhWindowSize = 8192;   // dictionary bytes; also the largest call
constexpr int kLzhMinMatch = 3;
constexpr int kLzhMaxMatch = 256;
constexpr int kLzhCSymbols = 510;      // 0-255 literals, 256-509 match lengths 3-256
constexpr int kLzhPSymbols = 14;       // distance bit lengths 0-13
constexpr int kLzhTSymbols = 19;       // code-length symbols
constexpr int kLzhMaxCodeLength = 16;
constexpr int kLzhCTableBits = 12;     // direct lookup width of the C code
constexpr int kLzhTPTableBits = 8;     // direct lookup width of the T and P codes
constexpr int kLzhTreeNodes = 2 * kLzhCSymbols - 1;
// The window block holds the dictionary (kLzhWindowSize bytes), then the output
// of the current call (kLzhWindowSize bytes), then this slack, which word-sized
// match copies may overrun.
constexpr int kLzhWindowSlack = 64;
constexpr size_t kLzhWindowBlockSize = 2 * kLzhWindowSize + kLzhWindowSlack;

// The decoder's state. Lookup entries (C table, T/P table, tree cells) hold a
// value in bits 0-9 and a code length in bits 10-14: a value below the
// alphabet size is a symbol whose code has that length (0 for the one symbol
// of a code without bits); a value at or above it is a tree node, reached for
// codes longer than the direct lookup, whose children are left/right[value].
struct LzhDecoder {
  ByteRange* input;        // the packed bytes of the current call
  ByteRange* output;       // where the current call writes
  int32_t phase;           // 0 not started, 1 decoding, 9 failed (final)
  int32_t error;           // 0, or the negative result that failed the decoder
  uint16_t bitBuffer;      // the next 16 bits of the stream, first one in bit 15
  uint32_t spareByte;      // the last byte taken from the input (0 past its end)
  int32_t spareBits;       // low bits of spareByte not yet in bitBuffer (0-7)
  int32_t blockCodesLeft;  // C codes left in the current block; 0: block head next
  // kLzhWindowBlockSize bytes, owned. [0, 8192): the dictionary, indexed by
  // position modulo 8192 (the 8192 bytes produced before, in place). [8192,
  // 16384): the current call's output before it is copied out.
  uint8_t* window;
  uint8_t cLengths[kLzhCSymbols];  // code length of each C symbol
  uint8_t tpLengths[kLzhTSymbols];  // T code lengths while a block head is read, then P
  uint16_t left[kLzhTreeNodes];     // tree children, indexed by node number
  uint16_t right[kLzhTreeNodes];
  uint16_t cTable[1 << kLzhCTableBits];    // C lookup by the next 12 bits
  uint16_t tpTable[1 << kLzhTPTableBits];  // T, then P lookup by the next 8 bits
  int32_t matchLeft;    // bytes of the current match still to copy
  int32_t matchSource;  // dictionary position (0-8191) of its next byte
  // The encoder's work buffers: one flat heap block that the encoder
  // allocates on first use; DestroyDecoder frees it. The decoder never
  // touches it otherwise.
  void* encoderWork;
  // Bits at the end of the carried look-ahead (bitBuffer, then the spare
  // byte's unused bits) that are zero fill from beyond the input's end.
  int32_t fillBits;
};

// Makes a zeroed decoder (phase 0) in *handle. kLzhBadHandle when handle is
// null or *handle is not; kLzhNoMemory when memory runs out (nothing kept,
// *handle stays null).
int CreateDecoder(LzhDecoder** handle);

// Decodes the next n = min(output->end - output->next, 8192) bytes to
// output->next and advances it by n; reads input from input->next. Returns
// kLzhOk or a negative result (kLzhBadTable or kLzhPastEnd, latched;
// kLzhBadHandle for a null argument). Output asked for with n = 0 returns kLzhOk and takes nothing.
int DecodeChunk(LzhDecoder* decoder, ByteRange* input, ByteRange* output);

// Frees the decoder, its window and the encoder's block, and nulls *handle.
// Nothing for a null handle or one that holds none.
void DestroyDecoder(LzhDecoder** handle);

}  // namespace inst
