// -lh5- decoding. The observable contract, in terms of the state record:
//
//  * The bit stream is the input bytes, most significant bit first, followed
//    by zero bits for ever once the input runs out; a call whose codes use
//    any of those zero bits fails with kLzhPastEnd (they may only be looked at). bitBuffer holds the next 16
//    bits; input bytes are taken only when those 16 bits need them (plus the
//    spare byte's unused bits), so input->next and taken are exact at the end of
//    every call however far the fast reader looked ahead inside it.
//  * A code table is accepted only when its lengths form a complete prefix code
//    (the sum of 2^(16 - length) over the non-zero lengths is exactly 2^16), or
//    when it is the one-symbol form (count 0) naming a symbol of the alphabet.
//    Everything else is a bad table: a count above the alphabet size, a zero
//    run past the 510th C length, a length above 16, lengths that over- or
//    under-fill the code space (all zero included). A bad table stops the call
//    at once; the window then holds what was produced before it and the old
//    dictionary bytes after it, and the decoder fails for good.
//
// Inside a call the reader keeps up to 64 bits in a word, and the output is
// produced at window + 8192 so that every match reads a linear address 1 to
// 8192 bytes back, reaching into the dictionary half for bytes of earlier
// calls. While at least kLzhMaxMatch bytes of the call remain, matches are
// copied in 8-byte words whose overrun lands in this call's future output or the
// slack (never in the dictionary half); the last kLzhMaxMatch bytes go through
// the byte-exact path, which can stop a match at the call's end. Both paths
// decode symbols with the same code, so they produce the same bytes.
#include "format/lzh_decoder.h"

#include <cstring>

#include "text/text.h"

namespace inst {
namespace {

constexpr uint32_t kValueMask = 0x3FF;
constexpr int kLengthShift = 10;
constexpr uint16_t kEmptyCell = 0xFFFF;
constexpr int kDictionary = kLzhWindowSize;

// Stream bits of one call.
struct BitReader {
  uint64_t bits;  // the next bits, first in bit 63; bits past `count` are zero
                  // or the stream's own following bits
  int count;      // valid bits in `bits`
  const uint8_t* in;
  const uint8_t* end;
  uint32_t zeroBytes;  // zero bytes supplied after the input ran out
};

inline uint64_t LoadBigEndian64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return word;
#else
  return __builtin_bswap64(word);
#endif
}

// Brings count to 56..63 one byte at a time, zero bytes past the end. Takes
// and gives the reader by value so that the decoding loop's reader never has
// its address taken and can live in registers.
BitReader RefillSlow(BitReader r) {
  while (r.count < 56) {
    if (r.in < r.end) {
      r.bits |= static_cast<uint64_t>(*r.in++) << (56 - r.count);
    } else {
      ++r.zeroBytes;
    }
    r.count += 8;
  }
  return r;
}

// Brings count to 56..63. With 8 bytes at hand this is one load: the word's
// bits beyond the whole bytes taken are the stream's own next bits, which the
// next refill ORs in again unchanged.
inline void Refill(BitReader& r) {
  if (r.end - r.in >= 8) {
    r.bits |= LoadBigEndian64(r.in) >> r.count;
    r.in += (63 - r.count) >> 3;
    r.count |= 56;
  } else {
    r = RefillSlow(r);
  }
}

inline void Consume(BitReader& r, int n) {
  r.bits <<= n;
  r.count -= n;
}

// 1 <= n <= 32; needs count >= n.
inline uint32_t TakeBits(BitReader& r, int n) {
  uint32_t value = static_cast<uint32_t>(r.bits >> (64 - n));
  Consume(r, n);
  return value;
}

// The lookup entry of the next code: a symbol below `symbols` with its length.
// Codes longer than the table walk the tree on the following bits; a built
// table is a complete code, so every walk ends at a symbol within 16 bits.
inline uint32_t LookUp(const LzhDecoder* d, const uint16_t* table, int tableBits, uint32_t symbols,
                       uint64_t bits) {
  uint32_t entry = table[bits >> (64 - tableBits)];
  if ((entry & kValueMask) >= symbols) {
    uint64_t mask = uint64_t{1} << (63 - tableBits);
    do {
      entry = (bits & mask) ? d->right[entry] : d->left[entry];
      mask >>= 1;
    } while ((entry & kValueMask) >= symbols);
  }
  return entry;
}

// Builds the lookup table (2^tableBits cells) and tree for `symbols` lengths.
// False unless the lengths form a complete prefix code of lengths <= 16.
bool BuildTable(LzhDecoder* d, const uint8_t* lengths, int symbols, int tableBits, uint16_t* table) {
  uint32_t count[kLzhMaxCodeLength + 1] = {};
  for (int s = 0; s < symbols; ++s) {
    if (lengths[s] > kLzhMaxCodeLength) return false;
    ++count[lengths[s]];
  }
  uint32_t space = 0;
  for (int k = 1; k <= kLzhMaxCodeLength; ++k) space += count[k] << (kLzhMaxCodeLength - k);
  if (space != (uint32_t{1} << kLzhMaxCodeLength)) return false;

  // Canonical codes: the first code of each length, as a length-bit number.
  uint32_t next[kLzhMaxCodeLength + 1];
  uint32_t code = 0;
  for (int k = 1; k <= kLzhMaxCodeLength; ++k) {
    next[k] = code;
    code = (code + count[k]) << 1;
  }
  // Codes of at most tableBits bits fill the cells from 0 up; the cells after
  // them are the prefixes of the longer codes, which start out empty.
  const int cells = 1 << tableBits;
  uint32_t shortCells = 0;
  for (int k = 1; k <= tableBits; ++k) shortCells += count[k] << (tableBits - k);
  for (int i = static_cast<int>(shortCells); i < cells; ++i) table[i] = kEmptyCell;
  int node = symbols;
  for (int s = 0; s < symbols; ++s) {
    const int length = lengths[s];
    if (length == 0) continue;
    const uint32_t entry = static_cast<uint32_t>(s) | (static_cast<uint32_t>(length) << kLengthShift);
    const uint32_t c = next[length]++;
    if (length <= tableBits) {
      const uint32_t first = c << (tableBits - length);
      const uint32_t span = uint32_t{1} << (tableBits - length);
      if (span >= 4) {
        // Runs of 4 and more cells start at a multiple of 4: store 4 at once.
        const uint64_t four = entry * 0x0001000100010001ull;
        for (uint32_t i = first; i < first + span; i += 4) std::memcpy(&table[i], &four, 8);
      } else {
        for (uint32_t i = first; i < first + span; ++i) table[i] = static_cast<uint16_t>(entry);
      }
      continue;
    }
    // A complete code never puts a shorter code on this path, so every cell
    // passed is empty or a node; a complete code of m symbols has at most
    // m - 1 nodes, which the guard restates for the arrays' sake.
    uint16_t* cell = &table[c >> (length - tableBits)];
    for (int b = length - tableBits - 1; b >= 0; --b) {
      if (*cell == kEmptyCell) {
        if (node >= kLzhTreeNodes) return false;
        d->left[node] = kEmptyCell;
        d->right[node] = kEmptyCell;
        *cell = static_cast<uint16_t>(node++);
      }
      cell = ((c >> b) & 1) ? &d->right[*cell] : &d->left[*cell];
    }
    *cell = static_cast<uint16_t>(entry);
  }
  return true;
}

// Reads the T or P code lengths (alphabet `symbols`, count in `countBits`, a
// 2-bit zero run after position `special`, -1 for none) and builds the T/P
// table. False on a bad table.
bool ReadTPCode(LzhDecoder* d, BitReader& r, int symbols, int countBits, int special) {
  Refill(r);
  const int n = static_cast<int>(TakeBits(r, countBits));
  if (n == 0) {
    const uint32_t only = TakeBits(r, countBits);
    if (only >= static_cast<uint32_t>(symbols)) return false;
    std::memset(d->tpLengths, 0, sizeof d->tpLengths);
    for (uint16_t& cell : d->tpTable) cell = static_cast<uint16_t>(only);
    return true;
  }
  if (n > symbols) return false;
  int i = 0;
  while (i < n) {
    Refill(r);
    int length = static_cast<int>(r.bits >> 61);
    if (length == 7) {
      // 7 and up: one more for each 1 bit after the three, then a 0 bit.
      int ones = 0;
      while (ones <= kLzhMaxCodeLength - 7 && ((r.bits >> (60 - ones)) & 1)) ++ones;
      length += ones;
      if (length > kLzhMaxCodeLength) return false;
      Consume(r, length - 3);
    } else {
      Consume(r, 3);
    }
    d->tpLengths[i++] = static_cast<uint8_t>(length);
    if (i == special) {
      for (uint32_t zeros = TakeBits(r, 2); zeros > 0; --zeros) d->tpLengths[i++] = 0;
    }
  }
  for (; i < kLzhTSymbols; ++i) d->tpLengths[i] = 0;
  return BuildTable(d, d->tpLengths, symbols, kLzhTPTableBits, d->tpTable);
}

// Reads the C code lengths through the T code and builds the C table.
bool ReadCCode(LzhDecoder* d, BitReader& r) {
  Refill(r);
  const int n = static_cast<int>(TakeBits(r, 9));
  if (n == 0) {
    const uint32_t only = TakeBits(r, 9);
    if (only >= static_cast<uint32_t>(kLzhCSymbols)) return false;
    std::memset(d->cLengths, 0, sizeof d->cLengths);
    for (uint16_t& cell : d->cTable) cell = static_cast<uint16_t>(only);
    return true;
  }
  if (n > kLzhCSymbols) return false;
  int i = 0;
  while (i < n) {
    Refill(r);
    const uint32_t entry = LookUp(d, d->tpTable, kLzhTPTableBits, kLzhTSymbols, r.bits);
    Consume(r, static_cast<int>(entry >> kLengthShift));
    const int t = static_cast<int>(entry & kValueMask);
    if (t <= 2) {
      int zeros = 1;
      if (t == 1) zeros = static_cast<int>(TakeBits(r, 4)) + 3;
      if (t == 2) zeros = static_cast<int>(TakeBits(r, 9)) + 20;
      if (i + zeros > kLzhCSymbols) return false;
      std::memset(d->cLengths + i, 0, static_cast<size_t>(zeros));
      i += zeros;
    } else {
      d->cLengths[i++] = static_cast<uint8_t>(t - 2);
    }
  }
  std::memset(d->cLengths + i, 0, static_cast<size_t>(kLzhCSymbols - i));
  return BuildTable(d, d->cLengths, kLzhCSymbols, kLzhCTableBits, d->cTable);
}

// A block head: its code count, then the T, C and P codes. False on a bad table.
bool ReadBlockHead(LzhDecoder* d, BitReader& r, uint32_t* codesLeft) {
  Refill(r);
  *codesLeft = TakeBits(r, 16);
  return ReadTPCode(d, r, kLzhTSymbols, 5, 3) && ReadCCode(d, r) &&
         ReadTPCode(d, r, kLzhPSymbols, 4, -1);
}

// A block head, out of line so that the decoding loop stays small; leaves the
// reader refilled.
[[gnu::noinline]] bool NextBlock(LzhDecoder* d, BitReader* r, uint32_t* codesLeft) {
  const bool ok = ReadBlockHead(d, *r, codesLeft);
  Refill(*r);
  return ok;
}

// Copies a match byte by byte, as LZ77 defines it for any overlap.
inline void CopyBytes(uint8_t* dst, const uint8_t* src, int length) {
  for (int i = 0; i < length; ++i) dst[i] = src[i];
}

}  // namespace

int CreateDecoder(LzhDecoder** handle) {
  if (handle == nullptr || *handle != nullptr) return kLzhBadHandle;
  LzhDecoder* d = static_cast<LzhDecoder*>(AllocZeroed(sizeof(LzhDecoder)));
  if (d == nullptr) return kLzhNoMemory;
  d->window = static_cast<uint8_t*>(AllocZeroed(kLzhWindowBlockSize));
  if (d->window == nullptr) {
    FreeAndClear(&d);
    return kLzhNoMemory;
  }
  *handle = d;
  return kLzhOk;
}

void DestroyDecoder(LzhDecoder** handle) {
  if (handle == nullptr || *handle == nullptr) return;
  FreeAndClear(&(*handle)->window);
  FreeAndClear(&(*handle)->encoderWork);
  FreeAndClear(handle);
}

int DecodeChunk(LzhDecoder* d, ByteRange* input, ByteRange* output) {
  if (d == nullptr || input == nullptr || output == nullptr) return kLzhBadHandle;
  d->input = input;
  d->output = output;
  if (d->phase == 9) return d->error;
  if (output->next == nullptr || output->end <= output->next) return kLzhOk;
  const ptrdiff_t room = output->end - output->next;
  const int n = room < kDictionary ? static_cast<int>(room) : kDictionary;

  // The reader starts with the bits the previous call left: bitBuffer, then
  // the unused low bits of the spare byte (none before the first call).
  const uint8_t* inStart = input->next;
  const uint8_t* inEnd = input->end;
  if (inStart == nullptr || inEnd < inStart) inEnd = inStart;
  BitReader rd;
  rd.in = inStart;
  rd.end = inEnd;
  rd.zeroBytes = 0;
  int prefixBits = 0;
  if (d->phase == 0) {
    rd.bits = 0;
    d->blockCodesLeft = 0;
    d->matchLeft = 0;
    d->fillBits = 0;
    d->phase = 1;
  } else {
    prefixBits = 16 + d->spareBits;
    const uint64_t spare = d->spareByte & ((1u << d->spareBits) - 1);
    rd.bits = (static_cast<uint64_t>(d->bitBuffer) << 48) | (spare << (48 - d->spareBits));
  }
  rd.count = prefixBits;

  uint8_t* const window = d->window;
  uint8_t* const out = window + kDictionary;
  int r = 0;
  uint32_t codesLeft = static_cast<uint32_t>(d->blockCodesLeft);
  bool bad = false;

  // A match carried over from the previous call; its source is the same
  // linear address in the dictionary half.
  if (d->matchLeft > 0) {
    const int length = d->matchLeft < n ? d->matchLeft : n;
    CopyBytes(out, window + d->matchSource, length);
    r = length;
    d->matchLeft -= length;
    d->matchSource += length;
  }

  // Decodes the next symbol into *symbol, reading a block head first when the
  // block is used up. False on a bad table.
  auto nextSymbol = [&](uint32_t* symbol) __attribute__((always_inline)) -> bool {
    Refill(rd);
    if (codesLeft == 0) {
      // Through copies, again to keep the loop's reader in registers.
      BitReader head = rd;
      uint32_t size = 0;
      const bool ok = NextBlock(d, &head, &size);
      rd = head;
      codesLeft = size;
      if (!ok) return false;
    }
    --codesLeft;
    const uint32_t entry = LookUp(d, d->cTable, kLzhCTableBits, kLzhCSymbols, rd.bits);
    Consume(rd, static_cast<int>(entry >> kLengthShift));
    *symbol = entry & kValueMask;
    return true;
  };
  // The distance (1-8192 bytes back) of the match whose length was just read;
  // the refill before the length left enough bits for both.
  auto nextDistance = [&]() __attribute__((always_inline)) -> int {
    const uint32_t entry = LookUp(d, d->tpTable, kLzhTPTableBits, kLzhPSymbols, rd.bits);
    Consume(rd, static_cast<int>(entry >> kLengthShift));
    const int p = static_cast<int>(entry & kValueMask);
    if (p <= 1) return p + 1;
    return static_cast<int>((1u << (p - 1)) + TakeBits(rd, p - 1)) + 1;
  };

  // Fast path: a whole longest match still fits before the end of the call.
  if (r < n) {
    const int fastEnd = n - kLzhMaxMatch;
    while (r <= fastEnd) {
      uint32_t symbol;
      if (!nextSymbol(&symbol)) {
        bad = true;
        break;
      }
      if (symbol < 256) {
        out[r++] = static_cast<uint8_t>(symbol);
        // A second symbol from the same refill (one C code took at most 16
        // of the 56 or more bits), while the block and the fast range last.
        if (codesLeft == 0 || r > fastEnd) continue;
        --codesLeft;
        const uint32_t entry = LookUp(d, d->cTable, kLzhCTableBits, kLzhCSymbols, rd.bits);
        Consume(rd, static_cast<int>(entry >> kLengthShift));
        symbol = entry & kValueMask;
        if (symbol < 256) {
          out[r++] = static_cast<uint8_t>(symbol);
          continue;
        }
        Refill(rd);  // bits for the distance
      }
      const int length = static_cast<int>(symbol) - (256 - kLzhMinMatch);
      const int distance = nextDistance();
      uint8_t* dst = out + r;
      const uint8_t* src = dst - distance;
      r += length;
      if (distance >= 8) {
        // Each word reads only bytes before the one it writes first.
        uint8_t* const stop = dst + length;
        do {
          std::memcpy(dst, src, 8);
          dst += 8;
          src += 8;
        } while (dst < stop);
      } else if (distance == 1) {
        std::memset(dst, *src, static_cast<size_t>(length));
      } else {
        CopyBytes(dst, src, length);
      }
    }
    // Exact path for the rest: a match may stop at the call's end and carry on.
    while (!bad && r < n) {
      uint32_t symbol;
      if (!nextSymbol(&symbol)) {
        bad = true;
        break;
      }
      if (symbol < 256) {
        out[r++] = static_cast<uint8_t>(symbol);
        continue;
      }
      int length = static_cast<int>(symbol) - (256 - kLzhMinMatch);
      const int distance = nextDistance();
      const int source = kDictionary + r - distance;
      const int fits = n - r;
      if (length > fits) {
        d->matchLeft = length - fits;
        d->matchSource = source + fits;
        length = fits;
      }
      CopyBytes(out + r, window + source, length);
      r += length;
    }
  }
  d->matchSource &= kDictionary - 1;
  d->blockCodesLeft = static_cast<int32_t>(codesLeft);

  // The stream position in the record's terms: c bits were used in this call;
  // the record's reader would have taken whole bytes until 16 bits stood ahead.
  const uint32_t taken = static_cast<uint32_t>(rd.in - inStart);
  const uint32_t fetched = static_cast<uint32_t>(prefixBits) + 8 * (taken + rd.zeroBytes);
  const uint32_t used = fetched - static_cast<uint32_t>(rd.count);
  const int32_t need = static_cast<int32_t>(used + 16) - prefixBits;
  const uint32_t bytes = need > 0 ? (static_cast<uint32_t>(need) + 7) / 8 : 0;
  const int spareBits = static_cast<int>(static_cast<uint32_t>(prefixBits) + 8 * bytes - used - 16);
  const uint32_t available = static_cast<uint32_t>(inEnd - inStart);
  const uint32_t real = bytes < available ? bytes : available;
  if (rd.count < 16 + spareBits) rd = RefillSlow(rd);
  d->bitBuffer = static_cast<uint16_t>(rd.bits >> 48);
  d->spareByte = static_cast<uint32_t>(rd.bits >> (48 - spareBits)) & 0xFF;
  d->spareBits = spareBits;
  input->next = const_cast<uint8_t*>(inStart) + real;
  input->taken += real;
  // Zero fill may stand in the look-ahead; more of it than that was used.
  const uint32_t fill = static_cast<uint32_t>(d->fillBits) + 8 * (bytes - real);
  const bool pastEnd = fill > static_cast<uint32_t>(16 + spareBits);
  d->fillBits = static_cast<int32_t>(pastEnd ? 16 + spareBits : fill);

  if (bad) {
    // The window: what this call produced, then the old dictionary bytes.
    std::memcpy(window, out, static_cast<size_t>(r));
    std::memcpy(output->next, window, static_cast<size_t>(n));
    output->next += n;
    d->error = kLzhBadTable;
    d->phase = 9;
    return d->error;
  }
  std::memcpy(window, out, static_cast<size_t>(n));
  std::memcpy(output->next, out, static_cast<size_t>(n));
  output->next += n;
  if (pastEnd) {
    d->error = kLzhPastEnd;
    d->phase = 9;
    return d->error;
  }
  return kLzhOk;
}

}  // namespace inst
