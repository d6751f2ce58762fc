// The -lh5- decoder: hand-built streams for the edge cases of the format, bad
// tables, and random well-formed streams checked against the bytes they were
// built from and, call by call, against the plain reference model (output,
// result, input position and carried state).
#include "format/lzh_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/lzh_reference.h"
#include "support/lzh_stream_builder.h"

namespace {

using inst::ByteRange;
using inst::LzhDecoder;
using lzhtest::BitWriter;
using lzhtest::BlockSpec;

struct DecoderHandle {
  LzhDecoder* d = nullptr;
  DecoderHandle() { EXPECT_EQ(inst::CreateDecoder(&d), inst::kLzhOk); }
  ~DecoderHandle() { inst::DestroyDecoder(&d); }
};

struct Outcome {
  std::vector<uint8_t> bytes;
  std::vector<int> results;
};

// Decodes `size` bytes in calls of the given sizes (8192 when empty; the last
// size repeats), comparing every call with the reference model.
Outcome Decode(const std::vector<uint8_t>& stream, size_t size, std::vector<size_t> chunks = {}) {
  if (chunks.empty()) chunks.push_back(8192);
  DecoderHandle h;
  auto ref = std::make_unique<lzhtest::ReferenceDecoder>();
  std::vector<uint8_t> in1(stream), in2(stream);
  ByteRange input{in1.data(), in1.data() + in1.size(), 0};
  ByteRange refInput{in2.data(), in2.data() + in2.size(), 0};
  Outcome outcome;
  outcome.bytes.assign(size, 0);
  std::vector<uint8_t> refBytes(size, 0);
  size_t done = 0;
  for (size_t call = 0; done < size; ++call) {
    const size_t want = std::min(chunks[std::min(call, chunks.size() - 1)], size - done);
    ByteRange output{outcome.bytes.data() + done, outcome.bytes.data() + done + want, 0};
    ByteRange refOutput{refBytes.data() + done, refBytes.data() + done + want, 0};
    const int rc = inst::DecodeChunk(h.d, &input, &output);
    const int refRc = lzhtest::ReferenceDecodeChunk(*ref, &refInput, &refOutput);
    SCOPED_TRACE("call " + std::to_string(call) + " at " + std::to_string(done));
    EXPECT_EQ(rc, refRc);
    EXPECT_EQ(output.next - outcome.bytes.data(), refOutput.next - refBytes.data());
    EXPECT_TRUE(std::equal(outcome.bytes.begin(), outcome.bytes.end(), refBytes.begin()));
    EXPECT_EQ(input.next - in1.data(), refInput.next - in2.data());
    EXPECT_EQ(input.taken, refInput.taken);
    EXPECT_EQ(h.d->phase, ref->phase);
    if (rc == 0) {
      EXPECT_EQ(h.d->bitBuffer, ref->bitBuffer);
      EXPECT_EQ(h.d->spareByte, ref->spareByte);
      EXPECT_EQ(h.d->spareBits, ref->spareBits);
      EXPECT_EQ(h.d->blockCodesLeft, ref->blockCodesLeft);
      EXPECT_EQ(h.d->matchLeft, ref->matchLeft);
      if (ref->matchLeft > 0) {
        EXPECT_EQ(h.d->matchSource, ref->matchSource);
      }
    }
    outcome.results.push_back(rc);
    if (::testing::Test::HasFailure()) break;
    done += want;
    if (rc != 0) {
      // Latched: the next call returns the same failure, writes and takes nothing.
      const uint8_t* before = output.next;
      const uint8_t* inBefore = input.next;
      EXPECT_EQ(inst::DecodeChunk(h.d, &input, &output), rc);
      EXPECT_EQ(output.next, before);
      EXPECT_EQ(input.next, inBefore);
      break;
    }
  }
  return outcome;
}

// A block whose C code covers all 510 symbols, whose T code covers all 19 and
// whose P code covers all 14, so any literal and any match can be written.
BlockSpec FullBlock(uint32_t seed, uint32_t size) {
  BlockSpec block;
  block.size = size;
  block.t.lengths = lzhtest::RandomCompleteCode(seed, 19, 19);
  block.c.lengths = lzhtest::RandomCompleteCode(seed + 1, 510, 510);
  block.p.lengths = lzhtest::RandomCompleteCode(seed + 2, 14, 14);
  return block;
}

void Literal(BitWriter& w, const BlockSpec& block, uint8_t byte) { lzhtest::WriteSymbol(w, block, byte); }
void Match(BitWriter& w, const BlockSpec& block, int length, int distance) {
  lzhtest::WriteSymbol(w, block, static_cast<uint32_t>(length + 253));
  lzhtest::WriteDistance(w, block, static_cast<uint32_t>(distance));
}

TEST(LzhDecoderHandles, CreateAndDestroyFollowTheHandleRules) {
  EXPECT_EQ(inst::CreateDecoder(nullptr), inst::kLzhBadHandle);
  LzhDecoder* d = nullptr;
  ASSERT_EQ(inst::CreateDecoder(&d), inst::kLzhOk);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->phase, 0);
  LzhDecoder* kept = d;
  EXPECT_EQ(inst::CreateDecoder(&d), inst::kLzhBadHandle);
  EXPECT_EQ(d, kept);
  inst::DestroyDecoder(&d);
  EXPECT_EQ(d, nullptr);
  inst::DestroyDecoder(&d);
  inst::DestroyDecoder(nullptr);
  EXPECT_EQ(inst::DecodeChunk(nullptr, nullptr, nullptr), inst::kLzhBadHandle);
}

TEST(LzhDecoderHandles, EmptyOutputTakesNothing) {
  DecoderHandle h;
  uint8_t stream[4] = {1, 2, 3, 4};
  uint8_t out[1];
  ByteRange input{stream, stream + 4, 0};
  ByteRange output{out, out, 0};
  EXPECT_EQ(inst::DecodeChunk(h.d, &input, &output), inst::kLzhOk);
  EXPECT_EQ(input.next, stream);
  EXPECT_EQ(input.taken, 0u);
  EXPECT_EQ(output.next, out);
  EXPECT_EQ(h.d->phase, 0);
}

struct RandomCase {
  uint32_t seed;
  size_t size;
};

class LzhDecoderRandom : public ::testing::TestWithParam<RandomCase> {};

// Sizes around the window: shorter than a match, one window, a window and a
// byte, several windows.
TEST_P(LzhDecoderRandom, DecodesToTheBytesItWasBuiltFrom) {
  const RandomCase c = GetParam();
  const lzhtest::RandomStream s = lzhtest::MakeRandomStream(c.seed, c.size);
  const Outcome o = Decode(s.bytes, c.size);
  EXPECT_EQ(o.bytes, s.expected);
  for (int rc : o.results) EXPECT_EQ(rc, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LzhDecoderRandom,
                         ::testing::Values(RandomCase{1, 1}, RandomCase{2, 2}, RandomCase{3, 3}, RandomCase{4, 255},
                                           RandomCase{5, 8191}, RandomCase{6, 8192}, RandomCase{7, 8193},
                                           RandomCase{8, 3 * 8192}, RandomCase{9, 100000}, RandomCase{10, 70001},
                                           RandomCase{11, 40000}, RandomCase{12, 123457}));

// The last call may be any size; calls of other sizes in the middle change the
// dictionary's layout by design, and must still agree with the model exactly.
TEST(LzhDecoderChunks, AnyCallSizesAgreeWithTheModel) {
  std::mt19937 rng(77);
  for (uint32_t seed = 100; seed < 130; ++seed) {
    const size_t size = 1 + rng() % 60000;
    const lzhtest::RandomStream s = lzhtest::MakeRandomStream(seed, size);
    std::vector<size_t> chunks;
    for (int i = 0; i < 64; ++i) chunks.push_back(1 + rng() % (rng() % 2 ? 300 : 8192));
    SCOPED_TRACE("seed " + std::to_string(seed));
    Decode(s.bytes, size, chunks);
    // Whole windows then an odd last call give the prefix of the whole.
    const size_t cut = size - size % 8192 + (size % 8192) / 2;
    if (cut > 0) {
      const Outcome prefix = Decode(s.bytes, cut);
      EXPECT_TRUE(std::equal(prefix.bytes.begin(), prefix.bytes.end(), s.expected.begin()));
    }
  }
}

TEST(LzhDecoderEdges, SingleSymbolCodesTakeNoBits) {
  // T: one symbol (3, a C length of 1) with no bits, so the two C lengths are
  // 1 and 1; P: one symbol (0) with no bits. Then a C code of one symbol.
  BitWriter w;
  BlockSpec first;
  first.size = 6;
  first.t.single = true;
  first.t.symbol = 3;
  first.c.lengths = {1, 1};
  first.p.single = true;
  first.p.symbol = 0;
  lzhtest::WriteBlockHead(w, first);
  for (uint8_t b : {1, 0, 0, 1, 1, 0}) w.Put(b, 1);
  BlockSpec second;
  second.size = 5;
  second.t.single = true;
  second.c.single = true;
  second.c.symbol = 'Q';
  second.p.single = true;
  lzhtest::WriteBlockHead(w, second);
  // A block of a single match symbol (length 4) and a single distance class 0.
  BlockSpec third;
  third.size = 2;
  third.t.single = true;
  third.c.single = true;
  third.c.symbol = 4 + 253;
  third.p.single = true;
  third.p.symbol = 0;
  lzhtest::WriteBlockHead(w, third);
  const std::vector<uint8_t> expected = {1, 0, 0, 1, 1, 0, 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q', 'Q'};
  const Outcome o = Decode(w.Bytes(), expected.size());
  EXPECT_EQ(o.bytes, expected);
  EXPECT_EQ(o.results, std::vector<int>{0});
}

TEST(LzhDecoderEdges, DistanceClassesReachOneTwoAndUpTo8192Back) {
  const BlockSpec block = FullBlock(5, 8192 + 7);
  BitWriter w;
  lzhtest::WriteBlockHead(w, block);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 8192; ++i) {
    const uint8_t b = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
    Literal(w, block, b);
    expected.push_back(b);
  }
  struct M {
    int length, distance;
  };
  // Class 0 (1 back), class 1 (2 back), class 13 at its ends (4097, 8192).
  for (M m : {M{5, 1}, M{6, 2}, M{9, 4097}, M{256, 8192}, M{3, 8192}, M{20, 4097}, M{3, 3}}) {
    Match(w, block, m.length, m.distance);
    for (int k = 0; k < m.length; ++k) expected.push_back(expected[expected.size() - static_cast<size_t>(m.distance)]);
  }
  const Outcome o = Decode(w.Bytes(), expected.size());
  EXPECT_EQ(o.bytes, expected);
}

// Codes of every length from 1 to 16 in all three codes, so lookups of codes
// longer than the direct tables (C: 13-16 bits, T and P: 9-16 bits) walk the tree.
TEST(LzhDecoderEdges, CodesUpTo16BitsWalkTheTree) {
  BlockSpec block;
  block.size = 6000 + 14;
  // T: lengths 1-12, 14, 14, 15, 15, 15, 16, 16 (a complete code of 19).
  const uint8_t tLengths[19] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 14, 15, 15, 15, 16, 16};
  // Put the longest T codes on the C lengths used most (3 = length 1, ...).
  const int tOrder[19] = {0, 1, 2, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3};
  block.t.lengths.assign(19, 0);
  for (int i = 0; i < 19; ++i) block.t.lengths[static_cast<size_t>(tOrder[i])] = tLengths[i];
  // C: 'a'..'o' lengths 1-15, 'p' and the match length 5 (symbol 258) 16.
  block.c.lengths.assign(259, 0);
  for (int i = 0; i < 15; ++i) block.c.lengths[static_cast<size_t>('a' + i)] = static_cast<uint8_t>(i + 1);
  block.c.lengths['p'] = 16;
  block.c.lengths[258] = 16;
  // P: class p has length p + 1 up to class 11, classes 12 and 13 length 13.
  block.p.lengths.assign(14, 0);
  for (int p = 0; p < 14; ++p) block.p.lengths[static_cast<size_t>(p)] = static_cast<uint8_t>(p < 12 ? p + 1 : 13);
  BitWriter w;
  lzhtest::WriteBlockHead(w, block);
  std::vector<uint8_t> expected;
  for (int i = 0; i < 6000; ++i) {
    const uint8_t b = static_cast<uint8_t>('a' + (i * 7) % 16);
    Literal(w, block, b);
    expected.push_back(b);
  }
  for (int p = 0; p < 14; ++p) {
    const int distance = p == 0 ? 1 : (1 << (p - 1)) + p + 1;  // one distance of each class
    Match(w, block, 5, distance);
    for (int k = 0; k < 5; ++k) {
      const long from = static_cast<long>(expected.size()) - distance;
      expected.push_back(from < 0 ? 0 : expected[static_cast<size_t>(from)]);
    }
  }
  const Outcome o = Decode(w.Bytes(), expected.size());
  EXPECT_EQ(o.bytes, expected);
}

TEST(LzhDecoderEdges, MatchesReachingBeforeTheStartReadZeros) {
  const BlockSpec block = FullBlock(9, 3);
  BitWriter w;
  lzhtest::WriteBlockHead(w, block);
  Literal(w, block, 'a');
  Match(w, block, 10, 5);
  Literal(w, block, 'b');
  const std::vector<uint8_t> expected = {'a', 0, 0, 0, 0, 'a', 0, 0, 0, 0, 'a', 'b'};
  EXPECT_EQ(Decode(w.Bytes(), expected.size()).bytes, expected);
}

TEST(LzhDecoderEdges, MatchCrossingTheCallBoundaryCarriesOn) {
  struct Case {
    int literals, length, distance;
  };
  for (Case c : {Case{8190, 10, 3}, Case{8191, 256, 1}, Case{8189, 3, 8192}, Case{8192 - 256, 256, 300},
                 Case{2 * 8192 - 5, 200, 8000}}) {
    const BlockSpec block = FullBlock(11, static_cast<uint32_t>(c.literals + 2));
    BitWriter w;
    lzhtest::WriteBlockHead(w, block);
    std::vector<uint8_t> expected;
    for (int i = 0; i < c.literals; ++i) {
      const uint8_t b = static_cast<uint8_t>(i % 251);
      Literal(w, block, b);
      expected.push_back(b);
    }
    Match(w, block, c.length, c.distance);
    for (int k = 0; k < c.length; ++k) expected.push_back(expected[expected.size() - static_cast<size_t>(c.distance)]);
    Literal(w, block, 'z');
    expected.push_back('z');
    SCOPED_TRACE(c.literals);
    EXPECT_EQ(Decode(w.Bytes(), expected.size()).bytes, expected);
  }
}

TEST(LzhDecoderEdges, StreamCutShortFailsOnceItsCodesRunPastTheEnd) {
  const lzhtest::RandomStream s = lzhtest::MakeRandomStream(31, 30000);
  const std::vector<uint8_t> expected(s.expected.begin(), s.expected.begin() + 30000);
  // The bytes that 30000 output bytes take, look-ahead (16 to 23 bits) included.
  size_t needed = 0;
  {
    DecoderHandle h;
    std::vector<uint8_t> in(s.bytes), out(30000);
    ByteRange input{in.data(), in.data() + in.size(), 0};
    for (size_t done = 0; done < out.size(); done += 8192) {
      ByteRange output{out.data() + done, out.data() + std::min(out.size(), done + 8192), 0};
      ASSERT_EQ(inst::DecodeChunk(h.d, &input, &output), 0);
    }
    needed = static_cast<size_t>(input.next - in.data());
    ASSERT_EQ(out, expected);
  }
  struct Cut {
    size_t keep;
    bool fails;
  };
  for (Cut cut : {Cut{1, true}, Cut{2, true}, Cut{3, true}, Cut{needed / 3, true}, Cut{needed - 4, true},
                  Cut{needed, false}}) {
    std::vector<uint8_t> bytes(s.bytes.begin(), s.bytes.begin() + static_cast<long>(cut.keep));
    SCOPED_TRACE(cut.keep);
    const Outcome o = Decode(bytes, 30000);  // agrees with the model call by call
    ASSERT_FALSE(o.results.empty());
    // Good calls, then the one that fails; a cut inside the first block head
    // may read a bad table from the zero bits first.
    for (size_t i = 0; i + 1 < o.results.size(); ++i) EXPECT_EQ(o.results[i], 0);
    const int last = o.results.back();
    if (!cut.fails) {
      EXPECT_EQ(last, 0);
      EXPECT_EQ(o.bytes, expected);
    } else {
      EXPECT_TRUE(last == inst::kLzhPastEnd || (cut.keep <= 3 && last == inst::kLzhBadTable)) << last;
    }
    // Every symbol takes at most 44 bits (16 + 16 + 12) and gives a byte or more.
    const size_t sure = cut.keep / 8;
    EXPECT_TRUE(std::equal(o.bytes.begin(), o.bytes.begin() + static_cast<long>(sure), expected.begin()));
  }
  // Nothing at all: the first block head would be read from fill alone.
  EXPECT_EQ(Decode({}, 20000).results, std::vector<int>{inst::kLzhPastEnd});
}

// Bad tables: each stream fails on the first call with -10, and stays failed.
struct BadCase {
  const char* name;
  void (*write)(BitWriter& w);
};

const BadCase kBadCases[] = {
    {"T count above 19", [](BitWriter& w) { w.Put(100, 16), w.Put(20, 5); }},
    {"T single symbol 19", [](BitWriter& w) { w.Put(100, 16), w.Put(0, 5), w.Put(19, 5); }},
    {"T length above 16",
     [](BitWriter& w) {
       w.Put(100, 16), w.Put(4, 5);
       w.Put(0x3FF, 10), w.Put(0x3FF, 10);  // 3 + 10 one bits: length 17 or more
     }},
    {"T lengths over-full",
     [](BitWriter& w) {
       w.Put(100, 16), w.Put(3, 5);
       w.Put(1, 3), w.Put(1, 3), w.Put(1, 3), w.Put(0, 2);
     }},
    {"T lengths over-full by a whole code space",
     [](BitWriter& w) {  // four lengths of 1: the sum wraps to 0 in 16 bits
       w.Put(100, 16), w.Put(4, 5);
       w.Put(1, 3), w.Put(1, 3), w.Put(1, 3), w.Put(0, 2), w.Put(1, 3);
     }},
    {"T lengths under-full",
     [](BitWriter& w) {
       w.Put(100, 16), w.Put(3, 5);
       w.Put(1, 3), w.Put(2, 3), w.Put(0, 3), w.Put(0, 2);
     }},
    {"T lengths all zero",
     [](BitWriter& w) {
       w.Put(100, 16), w.Put(2, 5);
       w.Put(0, 3), w.Put(0, 3);
     }},
    {"C count above 510",
     [](BitWriter& w) {
       w.Put(100, 16), w.Put(0, 5), w.Put(3, 5);  // T: only symbol 3 (length 1)
       w.Put(511, 9);
     }},
    {"C single symbol 510", [](BitWriter& w) { w.Put(100, 16), w.Put(0, 5), w.Put(0, 5), w.Put(0, 9), w.Put(510, 9); }},
    {"C zero run past 510",
     [](BitWriter& w) {
       w.Put(100, 16), w.Put(0, 5), w.Put(2, 5);  // T: only symbol 2 (long zero run)
       w.Put(510, 9), w.Put(500, 9);               // 520 zeros
     }},
    {"C lengths over-full",
     [](BitWriter& w) {
       w.Put(100, 16), w.Put(0, 5), w.Put(3, 5);  // every C length is 1
       w.Put(3, 9);
     }},
    {"P count above 14",
     [](BitWriter& w) {
       w.Put(100, 16), w.Put(0, 5), w.Put(0, 5), w.Put(0, 9), w.Put('a', 9);
       w.Put(15, 4);
     }},
    {"P single symbol 14",
     [](BitWriter& w) {
       w.Put(100, 16), w.Put(0, 5), w.Put(0, 5), w.Put(0, 9), w.Put('a', 9);
       w.Put(0, 4), w.Put(14, 4);
     }},
    {"P length above 16",
     [](BitWriter& w) {
       w.Put(100, 16), w.Put(0, 5), w.Put(0, 5), w.Put(0, 9), w.Put('a', 9);
       w.Put(2, 4), w.Put(0x1FFF, 13), w.Put(0, 1);  // 7 + 10 ones
     }},
};

TEST(LzhDecoderBadTables, FailAndStayFailed) {
  for (const BadCase& c : kBadCases) {
    SCOPED_TRACE(c.name);
    BitWriter w;
    c.write(w);
    const Outcome o = Decode(w.Bytes(), 20000);
    EXPECT_EQ(o.results, std::vector<int>{inst::kLzhBadTable});
  }
}

TEST(LzhDecoderBadTables, LaterBlockFailsAfterGoodOutput) {
  const BlockSpec block = FullBlock(21, 9000);
  BitWriter w;
  lzhtest::WriteBlockHead(w, block);
  for (int i = 0; i < 9000; ++i) Literal(w, block, static_cast<uint8_t>(i));
  w.Put(5, 16), w.Put(20, 5);  // next head: T count 20
  const Outcome o = Decode(w.Bytes(), 20000);
  EXPECT_EQ(o.results, (std::vector<int>{0, inst::kLzhBadTable}));
  for (int i = 0; i < 9000; ++i) ASSERT_EQ(o.bytes[static_cast<size_t>(i)], static_cast<uint8_t>(i));
}

}  // namespace
