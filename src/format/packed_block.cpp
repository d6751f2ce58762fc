/*
 * Packs a block as a 4-byte little-endian length followed by an -lh5- stream made in the best
 * mode, and unpacks it by decoding until exactly that many bytes have come out. The stream carries
 * no end marker, so the stored length is the only thing that tells UnpackBlock when to stop.
 */
#include "format/packed_block.h"

#include <cstdlib>

#include "format/little_endian.h"
#include "format/lzh_decoder.h"
#include "format/lzh_encoder.h"
#include "platform/platform.h"

namespace inst {

size_t PackBlock(const uint8_t* bytes, size_t size, uint8_t* out, size_t capacity) {
  // The length field holds 32 bits, so a larger input cannot be described; 0 is also the answer
  // when the header itself has no room.
  if (capacity < kPackedBlockHeaderSize || size > UINT32_MAX) return 0;
  size_t written = 0;
  // EncodeLzhBytes gives 1 only when the whole stream fitted, so an output that is too small and
  // an encoder error both end here as 0.
  if (EncodeLzhBytes(bytes, size, out + kPackedBlockHeaderSize, capacity - kPackedBlockHeaderSize,
                     LzhEncodeMode::kBest, &written) != 1) {
    return 0;
  }
  PutU32(out, static_cast<uint32_t>(size));
  return kPackedBlockHeaderSize + written;
}

uint8_t* UnpackBlock(const uint8_t* packed, size_t packedSize, size_t* size) {
  if (packedSize < kPackedBlockHeaderSize) return nullptr;
  const uint32_t length = GetU32(packed);
  // One byte more than the length, for the terminating zero stored after the decoded bytes.
  uint8_t* bytes = static_cast<uint8_t*>(Sys().Allocate(static_cast<size_t>(length) + 1));
  LzhDecoder* decoder = nullptr;
  if (bytes == nullptr || CreateDecoder(&decoder) != kLzhOk) {
    std::free(bytes);
    return nullptr;
  }
  ByteRange input{const_cast<uint8_t*>(packed + kPackedBlockHeaderSize), const_cast<uint8_t*>(packed + packedSize), 0};
  ByteRange output{bytes, bytes + length, 0};
  // DecodeChunk is called until the output range is full, and any result other than kLzhOk
  // discards the block. A length of 0 decodes nothing and returns just the terminator.
  bool whole = true;
  while (whole && output.next < output.end) whole = DecodeChunk(decoder, &input, &output) == kLzhOk;
  DestroyDecoder(&decoder);
  if (!whole) {
    std::free(bytes);
    return nullptr;
  }
  bytes[length] = '\0';
  *size = length;
  return bytes;
}

}  // namespace inst
