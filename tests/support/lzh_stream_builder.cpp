/*
 * Packs -lh5- test streams bit by bit. BitWriter appends bits most significant first,
 * CanonicalCodes turns code lengths into canonical codewords, and the head writers send the T, C
 * and P tables through those codes. WriteSymbol and WriteDistance then encode a block's body.
 * MakeRandomStream ties these together: for each block it draws random complete codes and writes
 * the head, then random literals and matches, replaying them on its own zeroed 8192-byte window to
 * record the expected output. Calls must follow stream order: a block's head before its symbols,
 * and each match symbol followed by its distance.
 */
#include "support/lzh_stream_builder.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace lzhtest {

// Starts a fresh zero byte whenever bits_ is a multiple of 8, then sets bit (bits_ % 8) counted
// from the top. Example: Put(5, 3) on an empty writer gives one byte 0xA0 and bits_ = 3.
void BitWriter::Put(uint32_t value, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bits_ % 8));
    ++bits_;
  }
}

std::vector<uint8_t> BitWriter::Bytes() const { return bytes_; }

// Classic canonical assignment: next[k] is the first codeword of length k, and code = (code +
// count[k]) << 1 advances between lengths. Zero counts are dropped, so unused symbols take no
// codes. Lengths index count[33], so they must stay within 0..32. Example: lengths {2, 1, 2} give
// symbol 1 the code 0, symbol 0 the code 10 and symbol 2 the code 11.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  uint32_t count[33] = {};
  for (uint8_t l : lengths) ++count[l];
  count[0] = 0;
  uint32_t next[33];
  uint32_t code = 0;
  for (int k = 1; k <= 32; ++k) {
    next[k] = code;
    code = (code + count[k]) << 1;
  }
  std::vector<uint32_t> codes(lengths.size(), 0);
  for (size_t s = 0; s < lengths.size(); ++s) {
    if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
  }
  return codes;
}

namespace {

// Rebuilds the canonical table on every call. A symbol without a length throws, so a test cannot
// silently write a symbol the decoder could never read.
void PutCode(BitWriter& w, const CodeSpec& code, uint32_t symbol) {
  if (code.single) return;  // no bits
  if (symbol >= code.lengths.size() || code.lengths[symbol] == 0) throw std::logic_error("symbol has no code");
  w.Put(CanonicalCodes(code.lengths)[symbol], code.lengths[symbol]);
}

// The single form is a count of 0 followed by the symbol. Otherwise the count is followed by each
// length: 0..6 in 3 bits, 7 and up as k-3 bits of ones ending in a zero (7 gives 1110, 8 gives
// 11110). After entry `special`, a 2-bit count of following zero lengths is sent, reaching at most
// index 6, so it is at most 3; those zeros are then skipped.
void WriteTPLengths(BitWriter& w, const CodeSpec& code, int countBits, int special) {
  if (code.single) {
    w.Put(0, countBits);
    w.Put(code.symbol, countBits);
    return;
  }
  const size_t n = code.lengths.size();
  w.Put(static_cast<uint32_t>(n), countBits);
  size_t i = 0;
  while (i < n) {
    const uint32_t k = code.lengths[i++];
    if (k <= 6) {
      w.Put(k, 3);
    } else {
      w.Put((1u << (k - 3)) - 2, static_cast<int>(k - 3));
    }
    if (static_cast<int>(i) == special) {
      uint32_t zeros = 0;
      while (i < n && i < 6 && code.lengths[i] == 0) {
        ++zeros;
        ++i;
      }
      w.Put(zeros, 2);
    }
  }
}

// A nonzero C length L goes out as T symbol L+2. Zero runs use T symbol 0 once per zero for 1 or 2
// zeros, and symbol 1 with 4 bits of run-3 for 3..18 zeros. A run of 19 is sent as a single 0 then
// 1 with 15. A run of 20 or more is sent as symbol 2 with 9 bits of run-20 (25 zeros give 2 then
// 5), so a run of 510 fits in 490.
void WriteCLengths(BitWriter& w, const BlockSpec& block) {
  if (block.c.single) {
    w.Put(0, 9);
    w.Put(block.c.symbol, 9);
    return;
  }
  const std::vector<uint8_t>& lengths = block.c.lengths;
  const size_t n = lengths.size();
  w.Put(static_cast<uint32_t>(n), 9);
  size_t i = 0;
  while (i < n) {
    if (lengths[i] != 0) {
      PutCode(w, block.t, lengths[i] + 2u);
      ++i;
      continue;
    }
    size_t run = 0;
    while (i + run < n && lengths[i + run] == 0) ++run;
    i += run;
    if (run <= 2) {
      for (size_t j = 0; j < run; ++j) PutCode(w, block.t, 0);
    } else if (run <= 18) {
      PutCode(w, block.t, 1);
      w.Put(static_cast<uint32_t>(run - 3), 4);
    } else if (run == 19) {
      PutCode(w, block.t, 0);
      PutCode(w, block.t, 1);
      w.Put(15, 4);
    } else {
      PutCode(w, block.t, 2);
      w.Put(static_cast<uint32_t>(run - 20), 9);
    }
  }
}

}  // namespace

// Fixed order: a 16-bit block size, then T with a 5-bit count and the zero-run field after index
// 3, then C, then P with a 4-bit count. Passing -1 as special means P never gets the zero-run
// field.
void WriteBlockHead(BitWriter& w, const BlockSpec& block) {
  w.Put(block.size, 16);
  WriteTPLengths(w, block.t, 5, 3);
  WriteCLengths(w, block);
  WriteTPLengths(w, block.p, 4, -1);
}

void WriteSymbol(BitWriter& w, const BlockSpec& block, uint32_t symbol) { PutCode(w, block.c, symbol); }

// p is the bit length of distance-1, and only its low p-1 bits follow, since the top bit is
// implied by the class. Example: distance 6 gives value 101, so P symbol 3 then the 2 bits 01.
// Distances 1 and 2 give classes 0 and 1 with no extra bits.
void WriteDistance(BitWriter& w, const BlockSpec& block, uint32_t distance) {
  const uint32_t value = distance - 1;
  uint32_t p = 0;
  while ((value >> p) != 0) ++p;
  PutCode(w, block.p, p);
  if (p > 1) w.Put(value & ((1u << (p - 1)) - 1), static_cast<int>(p - 1));
}

// Splitting one leaf into two one level deeper keeps the Kraft sum at exactly 1, so the code stays
// complete. Depth is capped at 16. used must not exceed symbols, because the depths are dealt onto
// the first `used` entries of a shuffled symbol order and every other symbol keeps length 0.
std::vector<uint8_t> RandomCompleteCode(uint32_t seed, int symbols, int used) {
  std::mt19937 rng(seed);
  // Split random leaves of a one-leaf tree until `used` leaves stand.
  std::vector<int> depths{0};
  while (static_cast<int>(depths.size()) < used) {
    std::vector<size_t> splittable;
    for (size_t i = 0; i < depths.size(); ++i) {
      if (depths[i] < 16) splittable.push_back(i);
    }
    // Favour shallow leaves most of the time so codes stay realistic, but
    // sometimes split the deepest so 13-16 bit codes occur.
    size_t pick;
    // About one split in four deepens the deepest leaf still under 16.
    if (rng() % 4 == 0) {
      pick = *std::max_element(splittable.begin(), splittable.end(),
                               [&](size_t a, size_t b) { return depths[a] < depths[b]; });
    } else {
      pick = splittable[rng() % splittable.size()];
    }
    const int d = depths[pick] + 1;
    depths[pick] = d;
    depths.push_back(d);
  }
  std::vector<int> order(static_cast<size_t>(symbols));
  for (int i = 0; i < symbols; ++i) order[static_cast<size_t>(i)] = i;
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<uint8_t> lengths(static_cast<size_t>(symbols), 0);
  for (size_t i = 0; i < depths.size(); ++i) lengths[static_cast<size_t>(order[i])] = static_cast<uint8_t>(depths[i]);
  return lengths;
}

// Blocks are added until at least `size` bytes are produced. Each block holds 1..3000 C symbols, a
// C code over 2..201 of the 510 symbols, and a P code over 2..14 classes. Sometimes either code is
// the single, bitless form instead.
RandomStream MakeRandomStream(uint32_t seed, size_t size) {
  std::mt19937 rng(seed);
  RandomStream out;
  BitWriter w;
  std::vector<uint8_t> window(8192, 0);  // the dictionary starts zeroed
  size_t produced = 0;
  while (produced < size) {
    BlockSpec block;
    block.size = 1 + rng() % 3000;
    // C code: a few literals and lengths, always including what we emit.
    const int cUsed = 2 + static_cast<int>(rng() % 200);
    block.c.lengths = RandomCompleteCode(rng(), 510, cUsed);
    if (rng() % 16 == 0) {
      block.c.single = true;
      block.c.symbol = rng() % 510;
      block.c.lengths.assign(510, 0);
    }
    // P code over all 14 distance classes, or a single class.
    block.p.lengths = RandomCompleteCode(rng(), 14, 2 + static_cast<int>(rng() % 13));
    if (rng() % 8 == 0) {
      block.p.single = true;
      block.p.symbol = rng() % 14;
    }
    // T code that covers every length the C code uses plus the run symbols.
    std::vector<uint8_t> tLengths = RandomCompleteCode(rng(), 19, 19);
    block.t.lengths = tLengths;
    // Trim trailing zero C lengths (the count says how many are sent).
    if (!block.c.single) {
      while (!block.c.lengths.empty() && block.c.lengths.back() == 0) block.c.lengths.pop_back();
    } else {
      block.c.lengths.clear();
    }
    while (!block.p.single && !block.p.lengths.empty() && block.p.lengths.back() == 0) block.p.lengths.pop_back();
    if (block.p.single) block.p.lengths.clear();
    // The head is written after trimming, so the count sent equals the trimmed list's size.
    WriteBlockHead(w, block);

    std::vector<uint32_t> cSymbols;
    if (block.c.single) {
      cSymbols.push_back(block.c.symbol);
    } else {
      for (size_t s = 0; s < block.c.lengths.size(); ++s) {
        if (block.c.lengths[s]) cSymbols.push_back(static_cast<uint32_t>(s));
      }
    }
    std::vector<uint32_t> pClasses;
    if (block.p.single) {
      pClasses.push_back(block.p.symbol);
    } else {
      for (size_t s = 0; s < block.p.lengths.size(); ++s) {
        if (block.p.lengths[s]) pClasses.push_back(static_cast<uint32_t>(s));
      }
    }
    for (uint32_t i = 0; i < block.size; ++i) {
      const uint32_t symbol = cSymbols[rng() % cSymbols.size()];
      WriteSymbol(w, block, symbol);
      // Symbols below 256 are literals. Symbol s above that is a match of s-253 bytes, so 256
      // copies 3 bytes and 509 copies 256.
      if (symbol < 256) {
        window[produced % 8192] = static_cast<uint8_t>(symbol);
        out.expected.push_back(static_cast<uint8_t>(symbol));
        ++produced;
        continue;
      }
      const uint32_t p = pClasses[rng() % pClasses.size()];
      // Class p picks a value in [2^(p-1), 2^p - 1], or 0 for class 0. Example: p = 3 gives 4..7,
      // so distances 5..8. Class 13 reaches distance 8192.
      uint32_t value = p == 0 ? 0 : (1u << (p - 1)) | (p > 1 ? rng() & ((1u << (p - 1)) - 1) : 0);
      const uint32_t distance = value + 1;
      WriteDistance(w, block, distance);
      // Bytes are copied one at a time, so a match shorter in distance than in length repeats
      // bytes it has just written. Reaching before the start reads the window's initial zeros.
      // Adding 8192 before the modulo keeps the index from wrapping below zero.
      for (uint32_t k = 0; k < symbol - 253; ++k) {
        const uint8_t byte = window[(produced + 8192 - distance) % 8192];
        window[produced % 8192] = byte;
        out.expected.push_back(byte);
        ++produced;
      }
    }
  }
  // The last block can overshoot. Only `expected` is cut to `size`; the stream keeps the whole
  // block.
  out.expected.resize(size);
  out.bytes = w.Bytes();
  return out;
}

}  // namespace lzhtest
