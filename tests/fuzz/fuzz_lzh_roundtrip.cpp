// Encodes anything and decodes it again: the decoder must give back exactly
// the input, in the 8192-byte calls the extraction makes. Also checks the
// overflow flag: with a shorter output range the encoder answers 0 and writes
// nothing past the range. Under ASan/UBSan this also proves that no input
// makes the encoder touch memory outside its own.
//
// The same input given in pieces (BeginEncode, EncodeMore, FinishEncode)
// must make the same stream (the buffer's slides, which take a megabyte or
// more, are left to the unit tests: here they would slow every run down).
//
// Input layout: byte 0 flags (bit 0: best mode; bit 1: repeat the payload),
// byte 1 the repeat count and the size of the pieces, byte 2 the cut of the
// output range for the overflow check, then the payload. Repeating turns a
// short payload into long matches up to the far end of the window and across
// window boundaries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "format/lzh_decoder.h"
#include "format/lzh_encoder.h"
#include "platform/platform.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

struct Collected {
  std::vector<uint8_t> bytes;
  static bool Write(void* context, const uint8_t* data, size_t length) {
    auto* self = static_cast<Collected*>(context);
    self->bytes.insert(self->bytes.end(), data, data + length);
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  inst::SetPlatform(inst::PosixPlatform());
  const bool best = (data[0] & 1) != 0;
  const bool repeat = (data[0] & 2) != 0;
  std::vector<uint8_t> input(data + 3, data + size);
  if (repeat && !input.empty()) {
    const size_t times = 1 + data[1] % 64;
    std::vector<uint8_t> unit = input;
    for (size_t k = 1; k < times && input.size() < 60000; ++k) input.insert(input.end(), unit.begin(), unit.end());
  }
  const inst::LzhEncodeMode mode = best ? inst::LzhEncodeMode::kBest : inst::LzhEncodeMode::kDefault;

  // One record for the encoder, kept across runs as a tool would keep it (its
  // work block of about 22 MB is reused); a fresh one decodes.
  static inst::LzhDecoder* encoder = nullptr;
  if (encoder == nullptr) Check(inst::CreateDecoder(&encoder) == inst::kLzhOk);
  std::vector<uint8_t> packed(input.size() * 2 + 1024);
  inst::ByteRange in{input.data(), input.data() + input.size(), 0};
  inst::ByteRange out{packed.data(), packed.data() + packed.size(), 0};
  Check(inst::EncodeStream(encoder, &in, &out, mode) == 1);
  Check(in.next == input.data() + input.size() && in.taken == input.size());
  const size_t packedSize = static_cast<size_t>(out.next - packed.data());
  packed.resize(packedSize);

  Collected pieces;
  Check(inst::BeginEncode(encoder, inst::LzhSink{&pieces, &Collected::Write}, mode) == 1);
  const size_t piece = 1 + size_t{data[1]} * 257 + input.size() / 64;  // 64 pieces at most
  for (size_t at = 0; at < input.size(); at += piece) {
    Check(inst::EncodeMore(encoder, input.data() + at, input.size() - at < piece ? input.size() - at : piece) == 1);
  }
  Check(inst::FinishEncode(encoder) == 1);
  Check(pieces.bytes == packed);

  inst::LzhDecoder* d = nullptr;
  Check(inst::CreateDecoder(&d) == inst::kLzhOk);
  std::vector<uint8_t> back(input.size());
  inst::ByteRange src{packed.data(), packed.data() + packed.size(), 0};
  for (size_t at = 0; at < back.size();) {
    const size_t n = back.size() - at < 8192 ? back.size() - at : 8192;
    inst::ByteRange dst{back.data() + at, back.data() + at + n, 0};
    Check(inst::DecodeChunk(d, &src, &dst) == inst::kLzhOk);
    Check(dst.next == back.data() + at + n);
    at += n;
  }
  Check(back == input);
  inst::DestroyDecoder(&d);

  // A range one byte (or more) too small: 0, nothing written past it.
  const size_t cut = 1 + data[2] % 64;
  if (packedSize >= cut) {
    const size_t cap = packedSize - cut;
    std::vector<uint8_t> small(cap + 64, 0xA5);
    inst::ByteRange in2{input.data(), input.data() + input.size(), 0};
    inst::ByteRange out2{small.data(), small.data() + cap, 0};
    Check(inst::EncodeStream(encoder, &in2, &out2, mode) == 0);
    Check(encoder->error == 0);
    const size_t written = static_cast<size_t>(out2.next - small.data());
    Check(written <= cap);
    for (size_t i = cap; i < small.size(); ++i) Check(small[i] == 0xA5);
    Check(std::memcmp(small.data(), packed.data(), written) == 0);
  }
  return 0;
}
