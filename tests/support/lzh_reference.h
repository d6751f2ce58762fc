// A plain model of the -lh5- decoder for tests: a 16-bit bit buffer refilled
// a byte at a time, start/weight table building with the tree walk, and a
// window written a byte at a time. It follows the decoder's contract step by
// step, including where the input is taken and the bad-table rules (complete
// codes only, counts within the alphabet, lengths <= 16, runs within 510), so
// the production decoder's output, results, input position and carried state
// can be compared with it after every call.
#pragma once

#include <cstdint>

#include "format/lzh_decoder.h"

namespace lzhtest {

struct ReferenceDecoder {
  int32_t phase = 0;
  int32_t error = 0;
  uint16_t bitBuffer = 0;
  uint32_t spareByte = 0;
  int32_t spareBits = 0;
  int32_t blockCodesLeft = 0;
  uint8_t window[8192] = {};
  uint8_t cLengths[510] = {};
  uint8_t tpLengths[19] = {};
  uint16_t left[1019] = {};
  uint16_t right[1019] = {};
  uint16_t cTable[4096] = {};
  uint16_t tpTable[256] = {};
  int32_t matchLeft = 0;
  int32_t matchSource = 0;
  uint32_t fillBits = 0;  // zero bits fetched from beyond the input's end, ever
  // Of the current call.
  inst::ByteRange* input = nullptr;
  bool bad = false;
};

// Same contract as inst::DecodeChunk.
int ReferenceDecodeChunk(ReferenceDecoder& d, inst::ByteRange* input, inst::ByteRange* output);

}  // namespace lzhtest
