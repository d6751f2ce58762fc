#include "pack.h"

#include "archive/lzh_encoder.h"
#include "tool_common.h"

namespace mkdist {

bool PackLh5(const uint8_t* input, size_t length, size_t limit, std::vector<uint8_t>* out) {
  if (limit <= 1) return false;
  // One byte less than the limit: a stream that fills it exactly is no gain.
  out->resize(limit - 1);
  size_t written = 0;
  const int32_t result =
      inst::EncodeLzhBytes(input, length, out->data(), out->size(), inst::LzhEncodeMode::kDefault, &written);
  if (result < 0) Fail(result == inst::kLzhEncodeNoMemory ? "out of memory while packing" : "input too large to pack");
  if (result == 0) return false;
  out->resize(written);
  return true;
}

}  // namespace mkdist
