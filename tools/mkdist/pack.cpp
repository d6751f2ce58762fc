#include "pack.h"

#include "archive/lzh_decoder.h"
#include "archive/lzh_encoder.h"
#include "tool_common.h"

namespace mkdist {

namespace {

// One record per thread for the whole run: it owns the encoder's work
// block, which is made on first use and then reused for every file.
inst::LzhDecoder* EncoderState() {
  thread_local inst::LzhDecoder* state = [] {
    inst::LzhDecoder* made = nullptr;
    if (inst::CreateDecoder(&made) < 0) Fail("out of memory for the encoder");
    return made;
  }();
  return state;
}

}  // namespace

bool PackLh5(const uint8_t* input, size_t length, size_t limit, std::vector<uint8_t>* out) {
  if (limit <= 1) return false;
  // One byte less than the limit: a stream that fills it exactly is no gain.
  out->resize(limit - 1);
  inst::ByteRange in{const_cast<uint8_t*>(input), const_cast<uint8_t*>(input) + length, 0};
  inst::ByteRange put{out->data(), out->data() + out->size(), 0};
  const int32_t result = inst::EncodeStream(EncoderState(), &in, &put);
  if (result < 0) Fail(result == inst::kLzhNoMemory ? "out of memory while packing" : "input too large to pack");
  if (result == 0) return false;
  out->resize(static_cast<size_t>(put.next - out->data()));
  return true;
}

}  // namespace mkdist
