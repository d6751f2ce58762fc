// Decodes anything, in chunk sizes the input chooses, and checks the decoder
// against the plain reference model call by call: the same result, the same
// output bytes, the same input position and count. Under ASan/UBSan this also
// proves that no input makes the decoder touch memory outside its own.
//
// Input layout: bytes 0-1 the output size (little-endian, modulo 16984), bytes 2-3 a seed
// for the call sizes (0: whole windows of 8192, the caller's normal pattern),
// then the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "format/lzh_decoder.h"
#include "platform/platform.h"
#include "support/lzh_reference.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  inst::SetPlatform(inst::PosixPlatform());
  // Up to two windows and a part: both kinds of boundary, at a bounded cost.
  const size_t total = (data[0] | (data[1] << 8)) % (2 * 8192 + 600);
  uint32_t seed = data[2] | (data[3] << 8);
  const bool wholeWindows = seed == 0;
  std::vector<uint8_t> stream1(data + 4, data + size), stream2(data + 4, data + size);

  inst::LzhDecoder* d = nullptr;
  Check(inst::CreateDecoder(&d) == inst::kLzhOk);
  auto ref = std::make_unique<lzhtest::ReferenceDecoder>();
  inst::ByteRange in1{stream1.data(), stream1.data() + stream1.size(), 0};
  inst::ByteRange in2{stream2.data(), stream2.data() + stream2.size(), 0};
  // Exactly sized heap blocks, so ASan sees any write past the asked window.
  std::vector<uint8_t> out1(total), out2(total);
  size_t done = 0;
  while (done < total) {
    size_t want = 8192;
    if (!wholeWindows) {
      seed = seed * 1103515245u + 12345u;
      want = 1 + (seed >> 8) % ((seed & 1) ? 8192 : 64);
    }
    want = std::min(want, total - done);
    std::unique_ptr<uint8_t[]> chunk1(new uint8_t[want]);
    std::unique_ptr<uint8_t[]> chunk2(new uint8_t[want]);
    inst::ByteRange o1{chunk1.get(), chunk1.get() + want, 0};
    inst::ByteRange o2{chunk2.get(), chunk2.get() + want, 0};
    const int rc = inst::DecodeChunk(d, &in1, &o1);
    const int refRc = lzhtest::ReferenceDecodeChunk(*ref, &in2, &o2);
    Check(rc == refRc);
    Check(rc == inst::kLzhOk || rc == inst::kLzhBadTable || rc == inst::kLzhPastEnd);
    Check(o1.next == chunk1.get() + want);
    Check(std::memcmp(chunk1.get(), chunk2.get(), want) == 0);
    Check(in1.next - stream1.data() == in2.next - stream2.data());
    Check(in1.taken == in2.taken && in1.taken == static_cast<uint32_t>(in1.next - stream1.data()));
    Check(d->phase == ref->phase);
    if (rc != inst::kLzhOk) {
      // Latched: nothing more is written or taken.
      inst::ByteRange again{chunk1.get(), chunk1.get() + want, 0};
      uint8_t* const before = in1.next;
      Check(inst::DecodeChunk(d, &in1, &again) == rc);
      Check(again.next == chunk1.get() && in1.next == before);
      break;
    }
    Check(d->bitBuffer == ref->bitBuffer && d->spareBits == ref->spareBits && d->spareByte == ref->spareByte);
    Check(d->matchLeft == ref->matchLeft && d->blockCodesLeft == ref->blockCodesLeft);
    std::memcpy(out1.data() + done, chunk1.get(), want);
    done += want;
  }
  inst::DestroyDecoder(&d);
  Check(d == nullptr);
  return 0;
}
