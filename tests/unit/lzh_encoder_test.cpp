// The -lh5- encoder: round trips through our decoder over a table of sizes,
// contents and both modes; exact bytes of the empty stream; the overflow
// flag; the shared decoder record; inputs longer than the encoder's buffer,
// given whole or in pieces, and the piecewise calls' faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format/lzh_decoder.h"
#include "format/lzh_encoder.h"

namespace inst {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& in, LzhEncodeMode mode) {
  Bytes out(in.size() * 2 + 1024);
  size_t written = 0;
  EXPECT_EQ(EncodeLzhBytes(in.data(), in.size(), out.data(), out.size(), mode, &written), 1);
  out.resize(written);
  return out;
}

// Decodes `size` bytes in 8192-byte calls, as the extraction does.
Bytes Decode(Bytes packed, size_t size) {
  LzhDecoder* d = nullptr;
  EXPECT_EQ(CreateDecoder(&d), kLzhOk);
  Bytes out(size);
  ByteRange input{packed.data(), packed.data() + packed.size(), 0};
  for (size_t at = 0; at < size;) {
    size_t n = size - at < 8192 ? size - at : 8192;
    ByteRange output{out.data() + at, out.data() + at + n, 0};
    int r = DecodeChunk(d, &input, &output);
    EXPECT_EQ(r, kLzhOk) << "at " << at;
    if (r != kLzhOk) break;
    at += n;
  }
  DestroyDecoder(&d);
  return out;
}

// Contents of various shapes, deterministic.
Bytes Zeros(size_t n) { return Bytes(n, 0); }

Bytes Random(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(rng());
  return b;
}

Bytes Runs(size_t n) {
  // Runs of random bytes of random lengths up to 600: matches at distance 1,
  // longer than the longest match.
  std::mt19937 rng(7);
  Bytes b;
  while (b.size() < n) b.insert(b.end(), std::min<size_t>(rng() % 600 + 1, n - b.size()), static_cast<uint8_t>(rng()));
  return b;
}

Bytes Text(size_t n) {
  static const char* words[] = {"the ",   "image ", "frame ",  "grabber ", "library ", "returns ", "a ",
                                "handle ", "to ",    "buffer ", "when ",    "called ",  "with ",    "zero.\n",
                                "See ",    "also ",  "notes ",  "for ",     "details, ", "version "};
  std::mt19937 rng(11);
  Bytes b;
  while (b.size() < n) {
    const char* w = words[rng() % (sizeof words / sizeof *words)];
    b.insert(b.end(), w, w + std::strlen(w));
  }
  b.resize(n);
  return b;
}

Bytes Source(size_t n) {
  std::mt19937 rng(13);
  Bytes b;
  int line = 0;
  while (b.size() < n) {
    char buf[200];
    int k = std::snprintf(buf, sizeof buf,
                          "int Kesto_Function%u(KestoHandle* h, int32_t arg%d) {\n  if (h == NULL) return -%d;\n"
                          "  return h->table[%u] + arg%d;\n}\n\n",
                          static_cast<unsigned>(rng() % 5000), line % 7, line % 31,
                          static_cast<unsigned>(rng() % 256), line % 7);
    b.insert(b.end(), buf, buf + k);
    ++line;
  }
  b.resize(n);
  return b;
}

Bytes Structured(size_t n) {
  // Records of little-endian fields with slowly changing values, like tables
  // in a binary.
  std::mt19937 rng(17);
  Bytes b;
  uint32_t v = 0x1000;
  while (b.size() < n) {
    v += rng() % 64;
    uint8_t rec[16] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), 0,
                       0x55, 0x8B, 0xEC, static_cast<uint8_t>(rng() % 4), 0, 0, 0, 0,
                       static_cast<uint8_t>(rng()), 0xC3, 0x90, 0x90};
    b.insert(b.end(), rec, rec + 16);
  }
  b.resize(n);
  return b;
}

// Byte k with probability 2^-(k+1): rare literals sit deeper than 16 levels
// in the plain Huffman tree, so the length limit must pull them up.
Bytes Skewed(size_t n) {
  std::mt19937 rng(31);
  Bytes b(n);
  for (auto& c : b) {
    uint32_t r = rng() | 1u << 31;
    c = static_cast<uint8_t>(__builtin_ctz(r) * 7);  // spread the values apart
  }
  return b;
}

// A block repeated at exactly 8192 bytes back, so that matches reach the
// farthest distance and run across every 8192-byte decoding window.
Bytes FarRepeat(size_t n) {
  Bytes unit = Random(8192, 23);
  Bytes b;
  while (b.size() < n) b.insert(b.end(), unit.begin(), unit.end());
  b.resize(n);
  return b;
}

// Text, then random bytes, then zeros, then source: the block cutter has
// reason to cut.
Bytes Mixed(size_t n) {
  Bytes b = Text(n / 4);
  Bytes r = Random(n / 4, 29);
  b.insert(b.end(), r.begin(), r.end());
  b.insert(b.end(), n / 4, 0);
  Bytes s = Source(n - b.size());
  b.insert(b.end(), s.begin(), s.end());
  return b;
}

struct Shape {
  const char* name;
  Bytes (*make)(size_t);
};

const Shape kShapes[] = {
    {"zeros", Zeros},   {"random", [](size_t n) { return Random(n, 3); }},
    {"runs", Runs},     {"text", Text},
    {"source", Source}, {"structured", Structured},
    {"far", FarRepeat}, {"mixed", Mixed},
    {"skewed", Skewed},
};

const size_t kSizes[] = {0, 1, 2, 3, 8191, 8192, 8193, 16385, 70000};

void ExpectRoundTrip(const Bytes& in, LzhEncodeMode mode, const std::string& what) {
  Bytes packed = Encode(in, mode);
  Bytes back = Decode(packed, in.size());
  ASSERT_EQ(back.size(), in.size()) << what;
  size_t first = 0;
  while (first < in.size() && back[first] == in[first]) ++first;
  EXPECT_EQ(first, in.size()) << what << ": first difference at byte " << first;
}

TEST(LzhEncoder, RoundTripsEveryShapeAndSizeInBothModes) {
  for (const Shape& shape : kShapes) {
    for (size_t size : kSizes) {
      Bytes in = shape.make(size);
      for (LzhEncodeMode mode : {LzhEncodeMode::kDefault, LzhEncodeMode::kBest}) {
        ExpectRoundTrip(in, mode,
                        std::string(shape.name) + " " + std::to_string(size) +
                            (mode == LzhEncodeMode::kBest ? " best" : " default"));
      }
    }
  }
}

TEST(LzhEncoder, RoundTripsAMebibyte) {
  for (const Shape& shape : kShapes) {
    Bytes in = shape.make(1 << 20);
    ExpectRoundTrip(in, LzhEncodeMode::kDefault, std::string(shape.name) + " 1 MiB");
  }
  // Best mode on one mixed mebibyte: crosses many batches and blocks.
  ExpectRoundTrip(Mixed(1 << 20), LzhEncodeMode::kBest, "mixed 1 MiB best");
}

TEST(LzhEncoder, PacksRedundantDataAndBestIsNoLarger) {
  // Not a speed or ratio target: a sanity bound that catches a parser that
  // stopped finding matches, and best mode losing to the default.
  for (Bytes in : {Text(200000), Source(200000), Structured(200000)}) {
    Bytes d = Encode(in, LzhEncodeMode::kDefault);
    Bytes b = Encode(in, LzhEncodeMode::kBest);
    EXPECT_LT(d.size(), in.size() / 2);
    EXPECT_LE(b.size(), d.size());
  }
  EXPECT_LT(Encode(Zeros(1 << 20), LzhEncodeMode::kDefault).size(), 1000u);
  // Random bytes cannot shrink, and must not grow much either.
  EXPECT_LT(Encode(Random(100000, 5), LzhEncodeMode::kDefault).size(), 100000u * 101 / 100);
}

TEST(LzhEncoder, CodeLengthsStayWithin16BitsAndFillTheCodeSpace) {
  struct Case {
    const char* name;
    std::vector<uint32_t> freq;
  };
  std::vector<Case> cases;
  std::vector<uint32_t> fib(40);  // plain Huffman depth 39: must be limited
  fib[0] = fib[1] = 1;
  for (size_t i = 2; i < fib.size(); ++i) fib[i] = fib[i - 1] + fib[i - 2];
  cases.push_back({"fibonacci", fib});
  std::vector<uint32_t> full(510);
  for (size_t i = 0; i < full.size(); ++i) full[i] = 1u << (i % 24);  // 510 symbols, wide spread
  cases.push_back({"all 510", full});
  cases.push_back({"two", {0, 5, 0, 9}});
  cases.push_back({"equal", std::vector<uint32_t>(19, 3)});
  for (const Case& c : cases) {
    std::vector<uint8_t> len(c.freq.size());
    ASSERT_EQ(BuildLzhCodeLengths(static_cast<int>(c.freq.size()), c.freq.data(), len.data()), -1) << c.name;
    uint64_t kraft = 0;
    for (size_t s = 0; s < len.size(); ++s) {
      EXPECT_LE(len[s], 16) << c.name;
      EXPECT_EQ(len[s] == 0, c.freq[s] == 0) << c.name << " symbol " << s;
      if (len[s] != 0) kraft += uint64_t{1} << (16 - len[s]);
      for (size_t t = 0; t < len.size(); ++t) {
        if (c.freq[s] != 0 && c.freq[t] != 0 && c.freq[s] < c.freq[t]) {
          EXPECT_GE(len[s], len[t]) << c.name << ": rarer symbol " << s << " got a shorter code than " << t;
        }
      }
    }
    EXPECT_EQ(kraft, uint64_t{1} << 16) << c.name;
  }
  uint8_t len[14];
  const uint32_t one[14] = {0, 0, 0, 0, 0, 0, 0, 7};
  EXPECT_EQ(BuildLzhCodeLengths(14, one, len), 7);
  const uint32_t none[14] = {};
  EXPECT_EQ(BuildLzhCodeLengths(14, none, len), 0);
}

TEST(LzhEncoder, EmptyInputIsOneEmptyBlock) {
  // Block size 0, T count 0 and symbol 0, C count 0 and symbol 0, P count 0
  // and symbol 0: 52 zero bits, then 7 padding bits; the 3 bits past the last
  // whole byte are dropped.
  Bytes packed = Encode({}, LzhEncodeMode::kDefault);
  EXPECT_EQ(packed, Bytes(7, 0));
  EXPECT_EQ(Encode({}, LzhEncodeMode::kBest), Bytes(7, 0));
}

TEST(LzhEncoder, SingleSymbolBlocksUseCodesWithoutBits) {
  // One literal: single-symbol C code 'A' (T count 0, C count 0 and the
  // symbol in 9 bits) and a single-symbol P code.
  Bytes packed = Encode({'A'}, LzhEncodeMode::kDefault);
  // 16 bits size 1 | 5 bits 0 | 5 bits 0 | 9 bits 0 | 9 bits 0x41 | 4+4 bits 0
  // = 0000000000000001 00000 00000 000000000 001000001 0000 0000 + 7 pad.
  EXPECT_EQ(packed, (Bytes{0x00, 0x01, 0x00, 0x00, 0x04, 0x10, 0x00}));
  EXPECT_EQ(Decode(packed, 1), Bytes{'A'});
}

TEST(LzhEncoder, TooSmallOutputSetsOverflowNotError) {
  Bytes in = Source(50000);
  Bytes full = Encode(in, LzhEncodeMode::kDefault);
  for (size_t cap : {size_t{0}, size_t{1}, full.size() / 2, full.size() - 1}) {
    Bytes out(cap + 1, 0xEE);
    size_t written = 0;
    EXPECT_EQ(EncodeLzhBytes(in.data(), in.size(), out.data(), cap, LzhEncodeMode::kDefault, &written), 0)
        << "capacity " << cap;
    EXPECT_LE(written, cap);
    EXPECT_EQ(out[cap], 0xEE) << "wrote past the range at capacity " << cap;
  }
  size_t written = 0;
  Bytes out(full.size());
  EXPECT_EQ(EncodeLzhBytes(in.data(), in.size(), out.data(), out.size(), LzhEncodeMode::kDefault, &written), 1);
  EXPECT_EQ(out, full);
}

TEST(LzhEncoder, EncodeStreamUsesTheDecoderRecord) {
  LzhDecoder* d = nullptr;
  ASSERT_EQ(CreateDecoder(&d), kLzhOk);
  Bytes in = Text(30000);
  Bytes expected = Encode(in, LzhEncodeMode::kDefault);
  for (int pass = 0; pass < 2; ++pass) {  // the work block is reused
    Bytes out(expected.size() + 100);
    ByteRange input{in.data(), in.data() + in.size(), 5};
    ByteRange output{out.data(), out.data() + out.size(), 0};
    EXPECT_EQ(EncodeStream(d, &input, &output), 1);
    EXPECT_EQ(input.next, in.data() + in.size());
    EXPECT_EQ(input.taken, 5u + in.size());
    ASSERT_EQ(static_cast<size_t>(output.next - out.data()), expected.size());
    out.resize(expected.size());
    EXPECT_EQ(out, expected);
  }
  // Too small: 0, and the record's error stays 0.
  Bytes small(10);
  ByteRange input{in.data(), in.data() + in.size(), 0};
  ByteRange output{small.data(), small.data() + small.size(), 0};
  EXPECT_EQ(EncodeStream(d, &input, &output), 0);
  EXPECT_EQ(d->error, 0);
  // A failed record answers with its error.
  d->error = kLzhBadTable;
  ByteRange again{in.data(), in.data() + in.size(), 0};
  ByteRange out2{small.data(), small.data() + small.size(), 0};
  EXPECT_EQ(EncodeStream(d, &again, &out2), kLzhBadTable);
  EXPECT_EQ(EncodeStream(nullptr, &again, &out2), kLzhBadHandle);
  DestroyDecoder(&d);
  EXPECT_EQ(d, nullptr);
}

// ------------------------------------------------------------ in pieces

struct Collected {
  Bytes bytes;
  size_t refuseAfter = SIZE_MAX;  // the sink refuses once it holds this many
  int calls = 0;
  static bool Write(void* context, const uint8_t* data, size_t length) {
    Collected* self = static_cast<Collected*>(context);
    ++self->calls;
    if (self->bytes.size() + length > self->refuseAfter) return false;
    self->bytes.insert(self->bytes.end(), data, data + length);
    return true;
  }
};

// The stream of `in` fed in pieces of the given sizes, cycled.
Bytes EncodePieces(LzhDecoder* d, const Bytes& in, std::vector<size_t> pieces, LzhEncodeMode mode) {
  Collected sink;
  EXPECT_EQ(BeginEncode(d, LzhSink{&sink, &Collected::Write}, mode), 1);
  size_t at = 0;
  for (size_t k = 0; at < in.size(); ++k) {
    size_t n = std::min(pieces[k % pieces.size()], in.size() - at);
    EXPECT_EQ(EncodeMore(d, in.data() + at, n), 1) << "at " << at;
    at += n;
  }
  EXPECT_EQ(EncodeMore(d, in.data(), 0), 1);  // an empty piece changes nothing
  EXPECT_EQ(FinishEncode(d), 1);
  return sink.bytes;
}

// Sizes around the encoder's buffer: the first slide of the buffer happens
// when input beyond it arrives.
const size_t kB = kLzhEncodeBufferBytes;
const size_t kSlideSizes[] = {0, kB - 1, kB, kB + 1, 2 * kB + 12345};

TEST(LzhEncoderPieces, LongInputsRoundTripAndPiecesGiveTheWholeInputsStream) {
  LzhDecoder* d = nullptr;
  ASSERT_EQ(CreateDecoder(&d), kLzhOk);
  const Shape shapes[] = {kShapes[2], kShapes[4], kShapes[6], kShapes[7]};  // runs, source, far, mixed
  for (const Shape& shape : shapes) {
    for (size_t size : kSlideSizes) {
      const Bytes in = shape.make(size);
      const std::string what = std::string(shape.name) + " " + std::to_string(size);
      const Bytes whole = Encode(in, LzhEncodeMode::kDefault);
      ExpectRoundTrip(in, LzhEncodeMode::kDefault, what);
      EXPECT_EQ(EncodePieces(d, in, {1 << 20}, LzhEncodeMode::kDefault), whole) << what << " in 1 MiB pieces";
      EXPECT_EQ(EncodePieces(d, in, {1, 4093, 70001, 3}, LzhEncodeMode::kDefault), whole) << what << " odd pieces";
    }
  }
  DestroyDecoder(&d);
}

TEST(LzhEncoderPieces, BestAndReferenceModesSlideToo) {
  LzhDecoder* d = nullptr;
  ASSERT_EQ(CreateDecoder(&d), kLzhOk);
  const Bytes in = Mixed(2 * kB + 999);
  for (LzhEncodeMode mode : {LzhEncodeMode::kBest, LzhEncodeMode::kReference}) {
    const Bytes whole = Encode(in, mode);
    EXPECT_EQ(Decode(whole, in.size()), in) << static_cast<int>(mode);
    EXPECT_EQ(EncodePieces(d, in, {65536 + 17}, mode), whole) << static_cast<int>(mode);
  }
  DestroyDecoder(&d);
}

TEST(LzhEncoderPieces, MatchesReachBackAcrossSlides) {
  // 8 KiB of random bytes repeated: after the first copy, matches of 256
  // bytes exactly 8192 back, at a steady cost per byte. Inside one buffer
  // load that cost is measured; the two slides of a three-load input must
  // not add to it. Were the history lost at a slide, about 8 KiB of literals
  // would follow each one.
  const size_t half = kB / 2;
  const size_t early = Encode(FarRepeat(half), LzhEncodeMode::kDefault).size();
  const size_t late = Encode(FarRepeat(kB - 1), LzhEncodeMode::kDefault).size();
  const double perByte = static_cast<double>(late - early) / static_cast<double>(kB - 1 - half);
  const Bytes in = FarRepeat(3 * kB);
  const Bytes packed = Encode(in, LzhEncodeMode::kDefault);
  const double expected = static_cast<double>(late) + perByte * static_cast<double>(2 * kB + 1);
  EXPECT_LT(static_cast<double>(packed.size()), expected + 2048) << "history lost at a slide?";
  EXPECT_EQ(Decode(packed, in.size()), in);
}

TEST(LzhEncoderPieces, ARefusingSinkEndsTheStream) {
  LzhDecoder* d = nullptr;
  ASSERT_EQ(CreateDecoder(&d), kLzhOk);
  const Bytes in = Random(3 * kB, 41);  // incompressible: output flows while it is fed
  for (size_t refuseAfter : {size_t{0}, size_t{100000}}) {
    Collected sink;
    sink.refuseAfter = refuseAfter;
    ASSERT_EQ(BeginEncode(d, LzhSink{&sink, &Collected::Write}), 1);
    int32_t r = EncodeMore(d, in.data(), in.size());
    if (r == 1) r = FinishEncode(d);
    EXPECT_EQ(r, kLzhEncodeSinkRefused) << refuseAfter;
    EXPECT_LE(sink.bytes.size(), refuseAfter);
    // The stream is over: more input or a finish is out of turn.
    EXPECT_EQ(EncodeMore(d, in.data(), 1), kLzhBadHandle);
    EXPECT_EQ(FinishEncode(d), kLzhBadHandle);
  }
  // Small pieces reach the sink in large ones.
  Collected sink;
  ASSERT_EQ(BeginEncode(d, LzhSink{&sink, &Collected::Write}), 1);
  for (size_t at = 0; at < in.size(); at += 100) ASSERT_EQ(EncodeMore(d, in.data() + at, std::min<size_t>(100, in.size() - at)), 1);
  ASSERT_EQ(FinishEncode(d), 1);
  EXPECT_LE(sink.calls, static_cast<int>(sink.bytes.size() / 65536 + 1));
  EXPECT_EQ(Decode(sink.bytes, in.size()), in);
  DestroyDecoder(&d);
}

TEST(LzhEncoderPieces, CallsOutOfTurnAndOversizedInputsAreRefused) {
  LzhDecoder* d = nullptr;
  ASSERT_EQ(CreateDecoder(&d), kLzhOk);
  Collected sink;
  const uint8_t byte = 'x';
  EXPECT_EQ(EncodeMore(d, &byte, 1), kLzhBadHandle);  // no stream begun (no work block yet)
  EXPECT_EQ(FinishEncode(d), kLzhBadHandle);
  EXPECT_EQ(BeginEncode(nullptr, LzhSink{&sink, &Collected::Write}), kLzhBadHandle);
  EXPECT_EQ(BeginEncode(d, LzhSink{&sink, nullptr}), kLzhBadHandle);
  ASSERT_EQ(BeginEncode(d, LzhSink{&sink, &Collected::Write}), 1);
  EXPECT_EQ(EncodeMore(d, &byte, 1), 1);
  // 4 GiB in all is more than any size field holds: refused before a byte of
  // it is read.
  EXPECT_EQ(EncodeMore(d, &byte, size_t{0xFFFFFFF0u}), kLzhEncodeTooLarge);
  EXPECT_EQ(FinishEncode(d), kLzhBadHandle);
  // A whole-input call in between leaves no stream open either.
  ASSERT_EQ(BeginEncode(d, LzhSink{&sink, &Collected::Write}), 1);
  Bytes text = Text(1000), out(2000);
  ByteRange input{text.data(), text.data() + text.size(), 0};
  ByteRange output{out.data(), out.data() + out.size(), 0};
  EXPECT_EQ(EncodeStream(d, &input, &output), 1);
  EXPECT_EQ(EncodeMore(d, &byte, 1), kLzhBadHandle);
  // The empty stream through the pieces is the whole-input one.
  EXPECT_EQ(EncodePieces(d, Bytes{}, {1}, LzhEncodeMode::kDefault), Bytes(7, 0));
  DestroyDecoder(&d);
}

}  // namespace
}  // namespace inst
