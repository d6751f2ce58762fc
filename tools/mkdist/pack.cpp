/*
 * Packs a whole buffer into a raw -lh5- stream in one EncodeStream call, writing into the caller's
 * out buffer.
 */
#include "pack.h"

#include "format/lzh_encoder.h"
#include "tool_common.h"

namespace mkdist {

size_t PackLh5(inst::LzhDecoder* encoder, const uint8_t* input, size_t length, uint8_t* out, size_t capacity) {
  if (capacity == 0) return 0;
  inst::ByteRange in{const_cast<uint8_t*>(input), const_cast<uint8_t*>(input) + length, 0};
  inst::ByteRange put{out, out + capacity, 0};
  const int32_t result = inst::EncodeStream(encoder, &in, &put);
  // Negative results fail; 0 from EncodeStream returns 0, otherwise the bytes written.
  if (result < 0) Fail(result == inst::kLzhNoMemory ? "out of memory while packing" : "input too large to pack");
  if (result == 0) return 0;
  return static_cast<size_t>(put.next - out);
}

}  // namespace mkdist
