// Builds -lh5- bit streams for tests: a bit writer, block heads from chosen
// code lengths, and random well-formed streams together with the bytes they
// decode to (computed here by plain LZ77, independently of any decoder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lzhtest {

class BitWriter {
 public:
  // Appends the low n bits of value (n <= 32), most significant first.
  void Put(uint32_t value, int n);
  // The bytes so far, the last one padded with zero bits.
  std::vector<uint8_t> Bytes() const;
  size_t BitCount() const { return bits_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

// Canonical codes (shorter lengths first, then by symbol) for a list of lengths.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths);

// One block's codes. A code with one symbol and no bits is written in the
// count-0 form when `single` is set; otherwise `lengths` are written as given
// (they need not form a valid code: tests write bad tables with them).
struct CodeSpec {
  std::vector<uint8_t> lengths;
  bool single = false;
  uint32_t symbol = 0;
};

struct BlockSpec {
  uint32_t size = 0;  // C codes in the block (16 bits)
  CodeSpec t, c, p;
};

// Writes the block size and the T, C and P codes. C lengths are written
// through the T code given in block.t (zero runs with T symbols 0, 1, 2).
// A length list is written up to its last entry (count = lengths.size()).
void WriteBlockHead(BitWriter& w, const BlockSpec& block);

// Writes one C symbol / one distance (1..8192 bytes back) of the block.
void WriteSymbol(BitWriter& w, const BlockSpec& block, uint32_t symbol);
void WriteDistance(BitWriter& w, const BlockSpec& block, uint32_t distance);

// Code lengths of a random complete prefix code over `used` distinct random
// symbols of an alphabet of `symbols` (at most 16 bits long).
std::vector<uint8_t> RandomCompleteCode(uint32_t seed, int symbols, int used);

struct RandomStream {
  std::vector<uint8_t> bytes;     // the packed stream
  std::vector<uint8_t> expected;  // what it decodes to
};
// A well-formed stream of several blocks with random codes, literals and
// matches (distances up to 8192, some reaching before the start), `size`
// output bytes long.
RandomStream MakeRandomStream(uint32_t seed, size_t size);

}  // namespace lzhtest
