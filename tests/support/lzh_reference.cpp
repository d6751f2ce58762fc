/*
 * Decodes an -lh5- stream into the caller's output one chunk per call, as a reference decoder.
 * ReferenceDecodeChunk asks DecodeC for each symbol. At a block start, DecodeC reads the block's
 * code count and three sets of code lengths, and MakeTable turns each set into a lookup table.
 * DecodeP reads match distances. All reading goes through Fill and GetBits, which keep a 16-bit
 * look-ahead plus a spare byte, and all state lives in the ReferenceDecoder, so a match can run on
 * into the next call.
 */
#include "support/lzh_reference.h"

#include <cstring>

namespace lzhtest {
namespace {

// Drops the top n bits of the look-ahead and refills it from the spare byte, taking input bytes as
// it empties; past the input's end it feeds zero bytes and counts their bits in fillBits.
void Fill(ReferenceDecoder& d, int n) {
  d.bitBuffer = static_cast<uint16_t>(d.bitBuffer << n);
  while (n > d.spareBits) {
    n -= d.spareBits;
    d.bitBuffer = static_cast<uint16_t>(d.bitBuffer | (d.spareByte << n));
    inst::ByteRange* in = d.input;
    if (in->next < in->end) {
      d.spareByte = *in->next++;
      ++in->taken;
    } else {
      d.spareByte = 0;
      d.fillBits += 8;
    }
    d.spareBits = 8;
  }
  d.spareBits -= n;
  d.bitBuffer = static_cast<uint16_t>(d.bitBuffer | (d.spareByte >> d.spareBits));
}

// Answers the top n bits of the look-ahead (n at most 16), then consumes them; n of 0 reads
// nothing.
uint32_t GetBits(ReferenceDecoder& d, int n) {
  const uint32_t value = n == 0 ? 0 : static_cast<uint32_t>(d.bitBuffer >> (16 - n));
  Fill(d, n);
  return value;
}

// Builds a canonical code table: codes up to tableBits long fill entries directly, longer ones
// hang off tree nodes numbered from symbols upward, so an answer at or above symbols means walking
// left/right. Fails unless every length is at most 16 and the lengths exactly fill the code space.
bool MakeTable(ReferenceDecoder& d, int symbols, const uint8_t* lengths, int tableBits, uint16_t* table) {
  uint32_t count[17] = {};
  uint32_t space = 0;
  for (int s = 0; s < symbols; ++s) {
    if (lengths[s] > 16) return false;
    ++count[lengths[s]];
    if (lengths[s]) space += 1u << (16 - lengths[s]);
  }
  if (space != 65536) return false;
  uint16_t start[18];
  uint16_t weight[17];
  start[1] = 0;
  // start[k] is the first 16-bit code of length k; lengths 1 and 1 give start[2]=32768 and
  // start[3]=65536, which wraps to 0.
  for (int k = 1; k <= 16; ++k) start[k + 1] = static_cast<uint16_t>(start[k] + (count[k] << (16 - k)));
  const int jut = 16 - tableBits;
  for (int k = 1; k <= tableBits; ++k) {
    start[k] = static_cast<uint16_t>(start[k] >> jut);
    weight[k] = static_cast<uint16_t>(1u << (tableBits - k));
  }
  for (int k = tableBits + 1; k <= 16; ++k) weight[k] = static_cast<uint16_t>(1u << (16 - k));
  // First entry taken by longer codes; if there are some, the rest is zeroed so that 0 marks a
  // tree node not yet made.
  uint32_t i = static_cast<uint32_t>(start[tableBits + 1] >> jut);
  if (i != 0 && i != (1u << tableBits)) {
    for (; i < (1u << tableBits); ++i) table[i] = 0;
  }
  int avail = symbols;
  for (int s = 0; s < symbols; ++s) {
    const int len = lengths[s];
    if (len == 0) continue;
    uint32_t k = start[len];
    const uint32_t nextCode = k + weight[len];
    if (len <= tableBits) {
      for (uint32_t j = start[len]; j < nextCode; ++j) table[j] = static_cast<uint16_t>(s);
    } else {
      uint16_t* p = &table[k >> jut];
      for (int steps = len - tableBits; steps > 0; --steps) {
        if (*p == 0) {
          d.right[avail] = d.left[avail] = 0;
          *p = static_cast<uint16_t>(avail++);
        }
        // Bit 15-tableBits of k is the code's next bit below those the index used; k shifts left
        // so each step tests the next.
        p = (k & (1u << (15 - tableBits))) ? &d.right[*p] : &d.left[*p];
        k <<= 1;
      }
      *p = static_cast<uint16_t>(s);
    }
    start[len] = static_cast<uint16_t>(nextCode);
  }
  return true;
}

bool ReadTPLengths(ReferenceDecoder& d, int symbols, int countBits, int special) {
  const int n = static_cast<int>(GetBits(d, countBits));
  // A count of 0 means one symbol c with no bits: every entry answers c, and its length 0 makes
  // Fill consume nothing.
  if (n == 0) {
    const uint32_t c = GetBits(d, countBits);
    if (c >= static_cast<uint32_t>(symbols)) return false;
    for (int i = 0; i < symbols; ++i) d.tpLengths[i] = 0;
    for (int i = 0; i < 256; ++i) d.tpTable[i] = static_cast<uint16_t>(c);
    return true;
  }
  if (n > symbols) return false;
  int i = 0;
  while (i < n) {
    // A length is three bits; 7 goes on in unary, one more per following 1, ended by a 0. Length 9
    // reads 111 1 1 0, six bits, hence c - 3.
    int c = d.bitBuffer >> 13;
    if (c == 7) {
      uint32_t mask = 1u << 12;
      while (mask & d.bitBuffer) {
        mask >>= 1;
        ++c;
      }
    }
    if (c > 16) return false;
    Fill(d, c < 7 ? 3 : c - 3);
    d.tpLengths[i++] = static_cast<uint8_t>(c);
    // After the third length, two bits give up to three zero lengths; special -1 never matches.
    if (i == special) {
      int z = static_cast<int>(GetBits(d, 2));
      while (z-- > 0) d.tpLengths[i++] = 0;
    }
  }
  while (i < symbols) d.tpLengths[i++] = 0;
  return MakeTable(d, symbols, d.tpLengths, 8, d.tpTable);
}

bool ReadCLengths(ReferenceDecoder& d) {
  const int n = static_cast<int>(GetBits(d, 9));
  if (n == 0) {
    const uint32_t c = GetBits(d, 9);
    if (c >= 510) return false;
    for (int i = 0; i < 510; ++i) d.cLengths[i] = 0;
    for (int i = 0; i < 4096; ++i) d.cTable[i] = static_cast<uint16_t>(c);
    return true;
  }
  if (n > 510) return false;
  int i = 0;
  while (i < n) {
    int t = d.tpTable[d.bitBuffer >> 8];
    if (t >= 19) {
      uint32_t mask = 1u << 7;
      do {
        t = (d.bitBuffer & mask) ? d.right[t] : d.left[t];
        mask >>= 1;
      } while (t >= 19);
    }
    Fill(d, d.tpLengths[t]);
    // Symbol 0 is one zero, 1 reads 4 bits for 3..18 zeros, 2 reads 9 bits for 20..531 zeros;
    // other symbols are lengths t - 2.
    if (t <= 2) {
      int z = 1;
      if (t == 1) z = static_cast<int>(GetBits(d, 4)) + 3;
      if (t == 2) z = static_cast<int>(GetBits(d, 9)) + 20;
      if (i + z > 510) return false;
      while (z-- > 0) d.cLengths[i++] = 0;
    } else {
      d.cLengths[i++] = static_cast<uint8_t>(t - 2);
    }
  }
  while (i < 510) d.cLengths[i++] = 0;
  return MakeTable(d, 510, d.cLengths, 12, d.cTable);
}

// -1 on a bad table.
int DecodeC(ReferenceDecoder& d) {
  if (d.blockCodesLeft == 0) {
    d.blockCodesLeft = static_cast<int32_t>(GetBits(d, 16));
    // The order matters: tpTable first decodes the C lengths and is then rebuilt for positions.
    if (!ReadTPLengths(d, 19, 5, 3) || !ReadCLengths(d) || !ReadTPLengths(d, 14, 4, -1)) return -1;
  }
  d.blockCodesLeft = static_cast<int32_t>(static_cast<uint32_t>(d.blockCodesLeft) - 1);
  int s = d.cTable[d.bitBuffer >> 4];
  if (s >= 510) {
    uint32_t mask = 1u << 3;
    do {
      s = (d.bitBuffer & mask) ? d.right[s] : d.left[s];
      mask >>= 1;
    } while (s >= 510);
  }
  Fill(d, d.cLengths[s]);
  return s;
}

int DecodeP(ReferenceDecoder& d) {
  int p = d.tpTable[d.bitBuffer >> 8];
  if (p >= 14) {
    uint32_t mask = 1u << 7;
    do {
      p = (d.bitBuffer & mask) ? d.right[p] : d.left[p];
      mask >>= 1;
    } while (p >= 14);
  }
  Fill(d, d.tpLengths[p]);
  // p of 0 is distance 0; otherwise 2^(p-1) plus p-1 extra bits, so p=5 gives 16..31.
  if (p != 0) return static_cast<int>((1u << (p - 1)) + GetBits(d, p - 1));
  return 0;
}

}  // namespace

int ReferenceDecodeChunk(ReferenceDecoder& d, inst::ByteRange* input, inst::ByteRange* output) {
  d.input = input;
  // An error sticks: later calls answer it again without reading.
  if (d.phase == 9) return d.error;
  if (output->end <= output->next) return 0;
  if (d.phase == 0) {
    d.bitBuffer = 0;
    d.spareByte = 0;
    d.spareBits = 0;
    d.fillBits = 0;
    Fill(d, 16);
    d.blockCodesLeft = 0;
    d.matchLeft = 0;
    d.phase = 1;
  }
  // Each call writes at most 8192 bytes, built in window from index 0 and then copied out.
  const long room = output->end - output->next;
  const int n = room < 8192 ? static_cast<int>(room) : 8192;
  int r = 0;
  bool bad = false;
  for (;;) {
    while (--d.matchLeft >= 0) {
      d.window[r] = d.window[d.matchSource];
      d.matchSource = (d.matchSource + 1) & 8191;
      if (++r == n) goto filled;
    }
    d.matchLeft = 0;
    for (;;) {
      const int s = DecodeC(d);
      if (s < 0) {
        bad = true;
        goto filled;
      }
      if (s < 256) {
        d.window[r] = static_cast<uint8_t>(s);
        if (++r == n) goto filled;
        continue;
      }
      // Symbols from 256 up are matches of s - 253 bytes, so 256 copies 3.
      d.matchLeft = s - 253;
      d.matchSource = (r - DecodeP(d) - 1) & 8191;
      break;
    }
  }
filled:
  if (d.matchLeft < 0) d.matchLeft = 0;
  std::memcpy(output->next, d.window, static_cast<size_t>(n));
  output->next += n;
  if (bad) {
    d.error = -10;
    d.phase = 9;
    return d.error;
  }
  // Fill beyond the look-ahead (16 bits and the spare byte's) has been used.
  if (d.fillBits > static_cast<uint32_t>(16 + d.spareBits)) {
    d.error = -11;
    d.phase = 9;
    return d.error;
  }
  return 0;
}

}  // namespace lzhtest
