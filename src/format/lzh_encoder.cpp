// -lh5- encoder: LZ77 over an 8 KiB window with per-block static Huffman
// codes, producing the bit stream that lzh_decoder.cpp reads.
//
// Three parsers feed the same block writer:
//  - default: hash chains with one-step lazy matching (fast);
//  - best: every position's candidate matches are collected, then a
//    shortest-path parse priced from the block's own counts is repeated a few
//    times, each round re-pricing from the previous round's counts;
//  - reference: the plain scheme of the format's first encoders, a yardstick.
// Default and best cut their code stream into blocks where separate Huffman
// tables pay for themselves (cut points screened by entropy, confirmed with
// exact block sizes); every block may hold up to 65535 codes.
//
// Every match reaches at most 8192 bytes back (distance value 0-8191), so any
// 8192-byte window of the decoder holds its source.
//
// The work buffers (about 22 MB, mostly the best parser's candidates; the
// input buffer and the stream's state among them) are one block kept behind
// the decoder record's encoderWork; the encoder needs nothing else from that
// record but its error.
#include "format/lzh_encoder.h"

#include <cstring>

#include "platform/platform.h"
#include "text/text.h"

namespace inst {
namespace {

constexpr int kWindowSize = 8192;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 256;
constexpr int kNC = 510;  // literal/length alphabet
constexpr int kNT = 19;   // code-length alphabet
constexpr int kNP = 14;   // distance bit-length alphabet
constexpr int kMaxCodeBits = 16;
constexpr int kTSpecial = 3;
// A block carries at most 65535 codes (16-bit size).
constexpr int kMaxBlockCodes = 65535;
// The best parser works on batches of this many input bytes (at most as many
// codes), cut into blocks of at most kMaxBlockCodes codes.
constexpr int kBatchBytes = 1 << 18;
constexpr int kMaxCuts = 256;
constexpr int kHashBits = 15;
constexpr int kHashSize = 1 << kHashBits;

// ---------------------------------------------------------------- bit output

struct BitWriter {
  uint8_t* begin;
  uint8_t* next;
  uint8_t* end;
  uint64_t acc;  // pending bits in the low `bits` bits
  int bits;
  // Without a sink, [begin, end) is the whole output and running out of it
  // sets overflow; with one, it is a buffer handed to the sink whenever it
  // fills, and overflow means the sink refused.
  LzhSink sink;
  bool overflow;
};

// Hands the buffered bytes to the sink.
void DrainToSink(BitWriter* w) {
  if (w->next != w->begin && !w->overflow &&
      !w->sink.write(w->sink.context, w->begin, static_cast<size_t>(w->next - w->begin))) {
    w->overflow = true;
  }
  w->next = w->begin;
}

void EmitByte(BitWriter* w, uint8_t byte) {
  if (w->next == w->end && w->sink.write != nullptr) DrainToSink(w);
  if (w->next < w->end) {
    *w->next++ = byte;
  } else {
    w->overflow = true;
  }
}

// Writes the low n bits of value (n <= 16), most significant first.
inline void PutBits(BitWriter* w, uint32_t value, int n) {
  w->acc = (w->acc << n) | (value & ((1u << n) - 1u));
  w->bits += n;
  if (w->bits >= 32) {
    w->bits -= 32;
    uint32_t word = static_cast<uint32_t>(w->acc >> w->bits);
    if (w->end - w->next >= 4) {
      w->next[0] = static_cast<uint8_t>(word >> 24);
      w->next[1] = static_cast<uint8_t>(word >> 16);
      w->next[2] = static_cast<uint8_t>(word >> 8);
      w->next[3] = static_cast<uint8_t>(word);
      w->next += 4;
    } else {
      EmitByte(w, static_cast<uint8_t>(word >> 24));
      EmitByte(w, static_cast<uint8_t>(word >> 16));
      EmitByte(w, static_cast<uint8_t>(word >> 8));
      EmitByte(w, static_cast<uint8_t>(word));
    }
  }
}

// Writes the whole bytes still pending; a partial last byte is dropped (the
// caller pads with 7 zero bits first, so only padding is lost).
void FlushWholeBytes(BitWriter* w) {
  while (w->bits >= 8) {
    w->bits -= 8;
    EmitByte(w, static_cast<uint8_t>(w->acc >> w->bits));
  }
}

// ------------------------------------------------------------ Huffman codes

}  // namespace

// Leaves deeper than 16 are pulled up to 16 and the overfull code space is
// paid back one unit at a time by moving the deepest shallower leaf one level
// down (it and a 16-bit leaf become two leaves one level deeper); lengths go
// to leaves in the order they left the heap, so the least frequent take the
// longest.
int BuildLzhCodeLengths(int n, const uint32_t* freq, uint8_t* len) {
  uint32_t weight[2 * kNC];
  int16_t left[2 * kNC];
  int16_t right[2 * kNC];
  int16_t heap[kNC + 1];
  int16_t order[kNC];  // leaves in the order they left the heap
  int heapSize = 0;
  int leaves = 0;
  std::memset(len, 0, static_cast<size_t>(n));
  for (int s = 0; s < n; ++s) {
    weight[s] = freq[s];
    if (freq[s] != 0) heap[++heapSize] = static_cast<int16_t>(s);
  }
  if (heapSize < 2) return heapSize == 1 ? heap[1] : 0;
  auto less = [&](int a, int b) {
    return weight[a] < weight[b] || (weight[a] == weight[b] && a < b);
  };
  auto down = [&](int i) {
    int k = heap[i];
    for (int j = 2 * i; j <= heapSize; i = j, j = 2 * i) {
      if (j < heapSize && less(heap[j + 1], heap[j])) ++j;
      if (!less(heap[j], k)) break;
      heap[i] = heap[j];
    }
    heap[i] = static_cast<int16_t>(k);
  };
  for (int i = heapSize / 2; i >= 1; --i) down(i);

  int next = n;
  while (heapSize > 1) {
    int a = heap[1];
    heap[1] = heap[heapSize--];
    down(1);
    int b = heap[1];
    if (a < n) order[leaves++] = static_cast<int16_t>(a);
    if (b < n) order[leaves++] = static_cast<int16_t>(b);
    weight[next] = weight[a] + weight[b];
    left[next] = static_cast<int16_t>(a);
    right[next] = static_cast<int16_t>(b);
    heap[1] = static_cast<int16_t>(next);
    down(1);
    ++next;
  }
  const int root = next - 1;

  // Depths top-down: a node's children always carry lower numbers.
  uint8_t depth[2 * kNC];
  int count[kMaxCodeBits + 1] = {0};
  depth[root] = 0;
  for (int k = root; k >= n; --k) {
    uint8_t d = static_cast<uint8_t>(depth[k] < 255 ? depth[k] + 1 : 255);
    depth[left[k]] = d;
    depth[right[k]] = d;
  }
  for (int i = 0; i < leaves; ++i) {
    int d = depth[order[i]];
    ++count[d > kMaxCodeBits ? kMaxCodeBits : d];
  }
  uint32_t kraft = 0;
  for (int d = 1; d <= kMaxCodeBits; ++d) kraft += static_cast<uint32_t>(count[d]) << (kMaxCodeBits - d);
  while (kraft > (1u << kMaxCodeBits)) {
    --count[kMaxCodeBits];
    for (int d = kMaxCodeBits - 1; d > 0; --d) {
      if (count[d] != 0) {
        --count[d];
        count[d + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  int at = 0;
  for (int d = kMaxCodeBits; d >= 1; --d) {
    for (int c = 0; c < count[d]; ++c) len[order[at++]] = static_cast<uint8_t>(d);
  }
  return -1;
}

namespace {

int BuildLengths(int n, const uint32_t* freq, uint8_t* len) { return BuildLzhCodeLengths(n, freq, len); }

// Canonical codes: shorter codes first, equal lengths in symbol order.
void MakeCodes(int n, const uint8_t* len, uint16_t* code) {
  int count[kMaxCodeBits + 2] = {0};
  uint32_t start[kMaxCodeBits + 2];
  for (int s = 0; s < n; ++s) ++count[len[s]];
  start[1] = 0;
  for (int d = 1; d <= kMaxCodeBits; ++d) start[d + 1] = (start[d] + static_cast<uint32_t>(count[d])) << 1;
  for (int s = 0; s < n; ++s) {
    if (len[s] != 0) code[s] = static_cast<uint16_t>(start[len[s]]++);
  }
}

inline int BitLength(uint32_t v) {
  int b = 0;
  while (v != 0) {
    ++b;
    v >>= 1;
  }
  return b;
}

// The table of bit lengths of distance values 0..8191.
struct DistClass {
  uint8_t of[kWindowSize];
};

// -------------------------------------------------------------- block codes

// One pending code: sym < 256 is a literal, else a match of sym - 253 bytes
// whose distance value (bytes back - 1) is dist.
struct Codes {
  uint16_t* sym;
  uint16_t* dist;
  int count;
};

struct Tables {
  uint32_t cFreq[kNC];
  uint32_t pFreq[kNP];
  uint8_t cLen[kNC];
  uint8_t pLen[kNP];
  uint8_t tLen[kNT];
  uint16_t cCode[kNC];
  uint16_t pCode[kNP];
  uint16_t tCode[kNT];
  int cSingle;
  int pSingle;
  int tSingle;
  uint32_t tFreq[kNT];
};

// Length of the C length list actually sent: up to the last non-zero one.
int SentCLengths(const uint8_t* cLen) {
  int n = kNC;
  while (n > 0 && cLen[n - 1] == 0) --n;
  return n;
}

void CountTFreq(const uint8_t* cLen, uint32_t* tFreq) {
  std::memset(tFreq, 0, sizeof(uint32_t) * kNT);
  const int n = SentCLengths(cLen);
  for (int i = 0; i < n;) {
    int k = cLen[i++];
    if (k == 0) {
      int run = 1;
      while (i < n && cLen[i] == 0) {
        ++i;
        ++run;
      }
      if (run <= 2) {
        tFreq[0] += static_cast<uint32_t>(run);
      } else if (run <= 18) {
        ++tFreq[1];
      } else if (run == 19) {
        ++tFreq[0];
        ++tFreq[1];
      } else {
        ++tFreq[2];
      }
    } else {
      ++tFreq[k + 2];
    }
  }
}

// Bits of a T or P length list with count width b and special position x.
int PtLenBits(const uint8_t* lens, int m, int b, int x) {
  int n = m;
  while (n > 0 && lens[n - 1] == 0) --n;
  int bits = b;
  for (int i = 0; i < n;) {
    int k = lens[i++];
    bits += k <= 6 ? 3 : k - 3;
    if (i == x) {
      while (i < 6 && lens[i] == 0) ++i;
      bits += 2;
    }
  }
  return bits;
}

void WritePtLen(BitWriter* w, const uint8_t* lens, int m, int b, int x) {
  int n = m;
  while (n > 0 && lens[n - 1] == 0) --n;
  PutBits(w, static_cast<uint32_t>(n), b);
  for (int i = 0; i < n;) {
    int k = lens[i++];
    if (k <= 6) {
      PutBits(w, static_cast<uint32_t>(k), 3);
    } else {
      PutBits(w, (1u << (k - 3)) - 2u, k - 3);
    }
    if (i == x) {
      while (i < 6 && lens[i] == 0) ++i;
      PutBits(w, static_cast<uint32_t>(i - x), 2);
    }
  }
}

// Builds every code of a block from its counts; returns the block's exact
// size in bits (head, codes and distance extra bits).
uint64_t PrepareTables(Tables* t) {
  uint64_t bits = 16;
  t->cSingle = BuildLengths(kNC, t->cFreq, t->cLen);
  if (t->cSingle < 0) {
    CountTFreq(t->cLen, t->tFreq);
    t->tSingle = BuildLengths(kNT, t->tFreq, t->tLen);
    bits += t->tSingle < 0 ? static_cast<uint64_t>(PtLenBits(t->tLen, kNT, 5, kTSpecial)) : 10u;
    bits += 9;
    for (int k = 0; k < kNT; ++k) {
      uint64_t extra = k == 1 ? 4 : k == 2 ? 9 : 0;
      bits += static_cast<uint64_t>(t->tFreq[k]) * (t->tLen[k] + extra);
    }
    for (int s = 0; s < kNC; ++s) bits += static_cast<uint64_t>(t->cFreq[s]) * t->cLen[s];
  } else {
    bits += 28;
  }
  t->pSingle = BuildLengths(kNP, t->pFreq, t->pLen);
  bits += t->pSingle < 0 ? static_cast<uint64_t>(PtLenBits(t->pLen, kNP, 4, -1)) : 8u;
  for (int p = 0; p < kNP; ++p) {
    bits += static_cast<uint64_t>(t->pFreq[p]) * (t->pLen[p] + (p > 1 ? p - 1 : 0));
  }
  return bits;
}

void CountCodes(const Codes& c, int from, int to, const DistClass& dc, Tables* t) {
  std::memset(t->cFreq, 0, sizeof t->cFreq);
  std::memset(t->pFreq, 0, sizeof t->pFreq);
  for (int i = from; i < to; ++i) {
    ++t->cFreq[c.sym[i]];
    if (c.sym[i] >= 256) ++t->pFreq[dc.of[c.dist[i]]];
  }
}

void WriteBlock(BitWriter* w, const Codes& c, int from, int to, const DistClass& dc, Tables* t) {
  CountCodes(c, from, to, dc, t);
  PrepareTables(t);
  PutBits(w, static_cast<uint32_t>(to - from), 16);
  if (t->cSingle < 0) {
    MakeCodes(kNT, t->tLen, t->tCode);
    if (t->tSingle < 0) {
      WritePtLen(w, t->tLen, kNT, 5, kTSpecial);
    } else {
      PutBits(w, 0, 5);
      PutBits(w, static_cast<uint32_t>(t->tSingle), 5);
    }
    const int n = SentCLengths(t->cLen);
    PutBits(w, static_cast<uint32_t>(n), 9);
    auto putT = [&](int sym) { PutBits(w, t->tCode[sym], t->tLen[sym]); };
    for (int i = 0; i < n;) {
      int k = t->cLen[i++];
      if (k == 0) {
        int run = 1;
        while (i < n && t->cLen[i] == 0) {
          ++i;
          ++run;
        }
        if (run <= 2) {
          for (int r = 0; r < run; ++r) putT(0);
        } else if (run <= 18) {
          putT(1);
          PutBits(w, static_cast<uint32_t>(run - 3), 4);
        } else if (run == 19) {
          putT(0);
          putT(1);
          PutBits(w, 15, 4);
        } else {
          putT(2);
          PutBits(w, static_cast<uint32_t>(run - 20), 9);
        }
      } else {
        putT(k + 2);
      }
    }
    MakeCodes(kNC, t->cLen, t->cCode);
  } else {
    PutBits(w, 0, 5);
    PutBits(w, 0, 5);
    PutBits(w, 0, 9);
    PutBits(w, static_cast<uint32_t>(t->cSingle), 9);
  }
  if (t->pSingle < 0) {
    WritePtLen(w, t->pLen, kNP, 4, -1);
    MakeCodes(kNP, t->pLen, t->pCode);
  } else {
    PutBits(w, 0, 4);
    PutBits(w, static_cast<uint32_t>(t->pSingle), 4);
  }
  for (int i = from; i < to && !w->overflow; ++i) {
    int s = c.sym[i];
    PutBits(w, t->cCode[s], t->cLen[s]);
    if (s >= 256) {
      uint32_t d = c.dist[i];
      int p = dc.of[d];
      PutBits(w, t->pCode[p], t->pLen[p]);
      if (p > 1) PutBits(w, d, p - 1);
    }
  }
}

// Exact bits of codes [from, to) as one block.
uint64_t BlockBits(const Codes& c, int from, int to, const DistClass& dc, Tables* t) {
  CountCodes(c, from, to, dc, t);
  return PrepareTables(t);
}

// f * log2(f) for counts below kLogTable; larger counts use the logarithm.
constexpr int kLogTable = 1 << 16;

inline float FLogF(const float* flog, uint32_t f) {
  return f < static_cast<uint32_t>(kLogTable) ? flog[f] : static_cast<float>(f) * __builtin_log2f(static_cast<float>(f));
}

// Estimated bits of a block with these counts: the entropy of each code
// plus distance extra bits plus a rough head (a few bits per symbol used).
// Cheap enough to try many cut points; the cut is then confirmed exactly.
float EstimateBits(const uint32_t* cFreq, const uint32_t* pFreq, const float* flog) {
  uint32_t n = 0;
  float sum = 0;
  int used = 0;
  for (int s = 0; s < kNC; ++s) {
    if (cFreq[s] != 0) {
      n += cFreq[s];
      sum += FLogF(flog, cFreq[s]);
      ++used;
    }
  }
  float bits = FLogF(flog, n) - sum + 5.0f * static_cast<float>(used) + 60.0f;
  n = 0;
  sum = 0;
  for (int p = 0; p < kNP; ++p) {
    if (pFreq[p] != 0) {
      n += pFreq[p];
      sum += FLogF(flog, pFreq[p]);
      bits += static_cast<float>(pFreq[p]) * static_cast<float>(p > 1 ? p - 1 : 0) + 3.0f;
    }
  }
  return bits + FLogF(flog, n) - sum;
}

// Exact bits of a block with the given counts.
uint64_t BitsOfCounts(const uint32_t* cFreq, const uint32_t* pFreq, Tables* t) {
  std::memcpy(t->cFreq, cFreq, sizeof t->cFreq);
  std::memcpy(t->pFreq, pFreq, sizeof t->pFreq);
  return PrepareTables(t);
}

// Picks block boundaries inside codes [from, to): the range is cut in two at
// the most promising of evenly spaced points when the two blocks come out
// exactly smaller than one, then each side is considered again. Boundaries
// are appended to cuts (ascending).
void SplitBlocks(const Codes& c, int from, int to, const DistClass& dc, const float* flog, Tables* t, int* cuts,
                 int* cutCount, int depth) {
  constexpr int kMinBlock = 256;
  constexpr int kCandidates = 16;
  const bool mustCut = to - from > kMaxBlockCodes;
  if ((depth > 0 || mustCut) && to - from >= 2 * kMinBlock) {
    uint32_t wholeC[kNC];
    uint32_t wholeP[kNP];
    uint32_t leftC[kNC] = {0};
    uint32_t leftP[kNP] = {0};
    uint32_t rightC[kNC];
    uint32_t rightP[kNP];
    CountCodes(c, from, to, dc, t);
    std::memcpy(wholeC, t->cFreq, sizeof wholeC);
    std::memcpy(wholeP, t->pFreq, sizeof wholeP);
    float bestGuess = EstimateBits(wholeC, wholeP, flog);
    int bestAt = -1;
    int i = from;
    for (int k = 1; k < kCandidates; ++k) {
      int at = from + static_cast<int>(static_cast<int64_t>(to - from) * k / kCandidates);
      for (; i < at; ++i) {
        ++leftC[c.sym[i]];
        if (c.sym[i] >= 256) ++leftP[dc.of[c.dist[i]]];
      }
      if (at - from < kMinBlock || to - at < kMinBlock) continue;
      for (int s = 0; s < kNC; ++s) rightC[s] = wholeC[s] - leftC[s];
      for (int p = 0; p < kNP; ++p) rightP[p] = wholeP[p] - leftP[p];
      float guess = EstimateBits(leftC, leftP, flog) + EstimateBits(rightC, rightP, flog);
      if (guess < bestGuess) {
        bestGuess = guess;
        bestAt = at;
      }
    }
    if (bestAt < 0 && mustCut) bestAt = from + (to - from) / 2;
    if (bestAt >= 0) {
      // Confirm with exact sizes (a range too long for one block is cut
      // anyway).
      uint64_t whole = BitsOfCounts(wholeC, wholeP, t);
      std::memset(leftC, 0, sizeof leftC);
      std::memset(leftP, 0, sizeof leftP);
      for (i = from; i < bestAt; ++i) {
        ++leftC[c.sym[i]];
        if (c.sym[i] >= 256) ++leftP[dc.of[c.dist[i]]];
      }
      for (int s = 0; s < kNC; ++s) rightC[s] = wholeC[s] - leftC[s];
      for (int p = 0; p < kNP; ++p) rightP[p] = wholeP[p] - leftP[p];
      if (mustCut || BitsOfCounts(leftC, leftP, t) + BitsOfCounts(rightC, rightP, t) < whole) {
        const int next = depth > 0 ? depth - 1 : 0;
        SplitBlocks(c, from, bestAt, dc, flog, t, cuts, cutCount, next);
        SplitBlocks(c, bestAt, to, dc, flog, t, cuts, cutCount, next);
        return;
      }
    }
  }
  cuts[(*cutCount)++] = to;
}

// ------------------------------------------------------------- match finder

struct Matcher {
  const uint8_t* in;
  size_t size;
  uint32_t head[kHashSize];  // position + 1 of the newest string per hash; 0 none
  uint32_t prev[kWindowSize];
  size_t inserted;  // positions below this are in the chains
};

inline uint32_t Hash3(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
  return (v * 2654435761u) >> (32 - kHashBits);
}

inline void Insert(Matcher* m, size_t pos) {
  uint32_t h = Hash3(m->in + pos);
  m->prev[pos & (kWindowSize - 1)] = m->head[h];
  m->head[h] = static_cast<uint32_t>(pos + 1);
}

// Inserts every position below `upto` that has 3 bytes after it.
inline void InsertUpTo(Matcher* m, size_t upto) {
  size_t last = m->size >= kMinMatch ? m->size - kMinMatch + 1 : 0;
  if (upto > last) upto = last;
  while (m->inserted < upto) Insert(m, m->inserted++);
}

// The first differing byte of two little-endian words (diff non-zero). On a
// 32-bit target in two halves: the 64-bit count would bring the runtime's
// helper, and its unwind tables, into every program that links this library.
inline int FirstDifferentByte(uint64_t diff) {
  if constexpr (sizeof(void*) >= 8) {
    return __builtin_ctzll(diff) >> 3;
  } else {
    const uint32_t low = static_cast<uint32_t>(diff);
    return low != 0 ? __builtin_ctz(low) >> 3 : 4 + (__builtin_ctz(static_cast<uint32_t>(diff >> 32)) >> 3);
  }
}

inline int MatchLength(const uint8_t* a, const uint8_t* b, int limit) {
  int n = 0;
  while (n + 8 <= limit) {
    uint64_t x;
    uint64_t y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    uint64_t diff = x ^ y;
    if (diff != 0) return n + FirstDifferentByte(diff);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Longest match for pos among the chain of earlier positions (pos must not be
// inserted yet). Returns its length (0 when under 3) and sets *dist to the
// distance value (bytes back - 1).
int FindLongest(const Matcher* m, size_t pos, int maxChain, int niceLength, int* dist) {
  size_t avail = m->size - pos;
  int limit = avail < static_cast<size_t>(kMaxMatch) ? static_cast<int>(avail) : kMaxMatch;
  if (limit < kMinMatch) return 0;
  const uint8_t* cur = m->in + pos;
  int best = kMinMatch - 1;
  uint32_t entry = m->head[Hash3(cur)];
  size_t lastCand = pos;
  while (entry != 0 && maxChain-- > 0) {
    size_t cand = entry - 1;
    if (cand >= lastCand || pos - cand > static_cast<size_t>(kWindowSize)) break;
    lastCand = cand;
    const uint8_t* p = m->in + cand;
    if (p[best] == cur[best] && p[0] == cur[0] && p[1] == cur[1]) {
      int len = MatchLength(p, cur, limit);
      if (len > best) {
        best = len;
        *dist = static_cast<int>(pos - cand - 1);
        if (len >= niceLength || len == limit) break;
      }
    }
    entry = m->prev[cand & (kWindowSize - 1)];
  }
  return best >= kMinMatch ? best : 0;
}

// One candidate of the best parser: lengths up to len are available at
// distance value dist.
struct Cand {
  uint16_t len;
  uint16_t dist;
};

// All useful matches for pos: for each distance class, the longest match
// found with the nearest distance of that class; ascending in length. Writes
// at most kNP entries; returns the count.
int FindAll(const Matcher* m, const DistClass& dc, size_t pos, int maxChain, Cand* out) {
  size_t avail = m->size - pos;
  int limit = avail < static_cast<size_t>(kMaxMatch) ? static_cast<int>(avail) : kMaxMatch;
  if (limit < kMinMatch) return 0;
  const uint8_t* cur = m->in + pos;
  int best = kMinMatch - 1;
  int n = 0;
  uint32_t entry = m->head[Hash3(cur)];
  size_t lastCand = pos;
  while (entry != 0 && maxChain-- > 0) {
    size_t cand = entry - 1;
    if (cand >= lastCand || pos - cand > static_cast<size_t>(kWindowSize)) break;
    lastCand = cand;
    const uint8_t* p = m->in + cand;
    if (p[best] == cur[best] && p[0] == cur[0] && p[1] == cur[1]) {
      int len = MatchLength(p, cur, limit);
      if (len > best) {
        best = len;
        uint16_t d = static_cast<uint16_t>(pos - cand - 1);
        // A longer match of the same class costs the same: it replaces.
        if (n > 0 && dc.of[out[n - 1].dist] == dc.of[d]) --n;
        out[n].len = static_cast<uint16_t>(len);
        out[n].dist = d;
        ++n;
        if (len == limit) break;
      }
    }
    entry = m->prev[cand & (kWindowSize - 1)];
  }
  return n;
}

// ---------------------------------------------------------------- encoder

// The input passes through one buffer: up to kWindowSize bytes already coded
// (the history that matches reach into), then the bytes still to code. Until
// the input is complete the parsers stop kLookahead bytes short of the
// buffer's end, so every match they see is as long as it would be in the
// whole input; the buffer then slides down, keeping the history, and the hash
// chains are rebuilt over it. Chains are only ever followed kWindowSize back,
// so the stream is the same whatever pieces the input arrives in, and memory
// does not depend on the input's length. Pending codes and the parsers' state
// carry across slides: one continuous stream, blocks cut as on the whole input.
constexpr size_t kSegmentBytes = static_cast<size_t>(4) * kBatchBytes;
constexpr size_t kLookahead = 2 * kMaxMatch;
constexpr size_t kBufferBytes = kWindowSize + kSegmentBytes + kLookahead;
constexpr size_t kSinkBufferBytes = 1 << 16;
static_assert(kBufferBytes == kLzhEncodeBufferBytes, "the header names the buffer's size");

// Prices for the best parser, in 1/kPriceScale bits.
struct Prices {
  uint32_t c[kNC];
  uint32_t p[kNP];  // code bits + extra bits
};

constexpr uint32_t kPriceScale = 16;  // prices are in 1/16 bits

struct Work;

struct Encoder {
  Work* work;
  BitWriter out;
  Codes codes;
  LzhEncodeMode mode;
  bool open;       // a stream was begun and not finished
  size_t fill;     // bytes in the buffer
  size_t pos;      // the next byte to code, in the buffer
  uint64_t total;  // input bytes taken so far
  // Default parser: the match found one position back.
  int prevLen;
  int prevDist;
  bool pendingLiteral;
  // Reference parser: the match at pos, and its block's byte count.
  bool started;
  int len;
  int dist;
  int bufferBytes;
  // Best parser: the previous block's prices.
  Prices prices;
};

struct Work {
  Matcher matcher;
  DistClass dc;
  float flog[kLogTable];  // f * log2(f)
  Tables tables;
  uint16_t sym[kBatchBytes];
  uint16_t dist[kBatchBytes];
  uint16_t sym2[kBatchBytes];  // best parser: one block's re-parse
  uint16_t dist2[kBatchBytes];
  int cuts[kMaxCuts];
  // Best parser only.
  Cand cands[static_cast<size_t>(kBatchBytes) * kNP];  // kNP per batch position
  uint8_t candCount[kBatchBytes];
  uint32_t cost[kBatchBytes + 1];
  uint16_t stepLen[kBatchBytes + 1];  // length of the step that reached i
  uint16_t stepDist[kBatchBytes + 1];
  Encoder encoder;
  uint8_t buffer[kBufferBytes];
  uint8_t sinkBuffer[kSinkBufferBytes];
};

inline void AddLiteral(Codes* c, uint8_t byte) {
  c->sym[c->count] = byte;
  c->dist[c->count] = 0;
  ++c->count;
}

inline void AddMatch(Codes* c, int len, int dist) {
  c->sym[c->count] = static_cast<uint16_t>(len + 253);
  c->dist[c->count] = static_cast<uint16_t>(dist);
  ++c->count;
}

// Writes the pending codes as one or more blocks.
void FlushCodes(Encoder* e, bool split) {
  Work* w = e->work;
  if (e->codes.count == 0) return;
  int cutCount = 0;
  if (split) {
    SplitBlocks(e->codes, 0, e->codes.count, w->dc, w->flog, &w->tables, w->cuts, &cutCount, 5);
  } else {
    w->cuts[cutCount++] = e->codes.count;
  }
  int from = 0;
  for (int i = 0; i < cutCount; ++i) {
    WriteBlock(&e->out, e->codes, from, w->cuts[i], w->dc, &w->tables);
    from = w->cuts[i];
  }
  e->codes.count = 0;
}

// Where a parser stops in the buffer: its end once the input is complete,
// else kLookahead short of it.
inline size_t ParseStop(const Encoder* e, bool final) {
  if (final) return e->fill;
  return e->fill > kLookahead ? e->fill - kLookahead : 0;
}

// Yardstick parser: the plain scheme of the format's first encoders, kept
// only to measure the others against. The longest match (every chain entry
// searched), nearest among equals; a literal whenever the match one position
// later is longer; a block whenever the 8192-byte buffer of that scheme (a flag
// byte per eight codes, one byte per literal, three per match) would reach
// 8192 - 24 bytes at the start of a group of eight.
void ParseReference(Encoder* e, bool final) {
  Matcher* m = &e->work->matcher;
  const uint8_t* in = e->work->buffer;
  const size_t size = e->fill;
  const size_t stop = ParseStop(e, final);
  auto emitted = [&](int bytes) {
    if (e->codes.count % 8 == 1) ++e->bufferBytes;  // the group's flag byte
    e->bufferBytes += bytes;
  };
  auto beforeCode = [&]() {
    if (e->codes.count % 8 == 0 && e->bufferBytes >= kWindowSize - 24) {
      FlushCodes(e, false);
      e->bufferBytes = 0;
    }
  };
  size_t pos = e->pos;
  int len = e->len;
  int dist = e->dist;
  if (!e->started) {
    InsertUpTo(m, pos);
    len = FindLongest(m, pos, kWindowSize, kMaxMatch, &dist);
    e->started = true;
  }
  while (pos < stop && !e->out.overflow) {
    const int lastLen = len;
    const int lastDist = dist;
    ++pos;
    InsertUpTo(m, pos);
    len = pos < size ? FindLongest(m, pos, kWindowSize, kMaxMatch, &dist) : 0;
    beforeCode();
    if (len > lastLen || lastLen < kMinMatch) {
      AddLiteral(&e->codes, in[pos - 1]);
      emitted(1);
    } else {
      AddMatch(&e->codes, lastLen, lastDist);
      emitted(3);
      pos += static_cast<size_t>(lastLen - 1);
      InsertUpTo(m, pos);
      len = pos < size ? FindLongest(m, pos, kWindowSize, kMaxMatch, &dist) : 0;
    }
  }
  e->pos = pos;
  e->len = len;
  e->dist = dist;
  if (final) FlushCodes(e, false);
}

// Default parser: hash chains with one-step lazy matching, codes cut into
// blocks whenever a block's worth is pending.
void ParseLazy(Encoder* e, bool final) {
  Matcher* m = &e->work->matcher;
  const uint8_t* in = e->work->buffer;
  const size_t stop = ParseStop(e, final);
  // Chain depths and the length that stops a search: tuned on an SDK-like
  // tree of headers, documents and binaries for about 30 MB/s.
  constexpr int kMaxChain = 256;
  constexpr int kLazyChain = 64;  // when a match is already in hand
  constexpr int kNice = 256;
  size_t pos = e->pos;
  int prevLen = e->prevLen;
  int prevDist = e->prevDist;
  bool pendingLiteral = e->pendingLiteral;
  while (pos < stop && !e->out.overflow) {
    if (e->codes.count >= kMaxBlockCodes - 1) FlushCodes(e, true);
    InsertUpTo(m, pos);
    int dist = 0;
    int len = 0;
    if (prevLen < kNice) {
      len = FindLongest(m, pos, prevLen >= 3 ? kLazyChain : kMaxChain, kNice, &dist);
    }
    if (prevLen >= kMinMatch && len <= prevLen) {
      // The match found one position back wins: take it.
      AddMatch(&e->codes, prevLen, prevDist);
      pos += static_cast<size_t>(prevLen - 1);
      prevLen = 0;
      pendingLiteral = false;
      continue;
    }
    if (pendingLiteral) AddLiteral(&e->codes, in[pos - 1]);
    prevLen = len;
    prevDist = dist;
    pendingLiteral = true;
    ++pos;
  }
  e->pos = pos;
  e->prevLen = prevLen;
  e->prevDist = prevDist;
  e->pendingLiteral = pendingLiteral;
  if (!final) return;
  if (pendingLiteral && !e->out.overflow) {
    if (prevLen >= kMinMatch) {
      AddMatch(&e->codes, prevLen, prevDist);
    } else {
      AddLiteral(&e->codes, in[pos - 1]);
    }
  }
  FlushCodes(e, true);
}

// A symbol's price is the mean of its code length in the block and its
// information content there (log2 of total / count): the lengths are what
// the block will pay, the fractional part steers the next round towards
// counts that make shorter codes. Unused symbols cost a little more than the
// rarest one could.
void PricesFromTables(const Tables& t, Prices* pr) {
  uint32_t n = 0;
  for (int s = 0; s < kNC; ++s) n += t.cFreq[s];
  float total = __builtin_log2f(static_cast<float>(n) + 1.0f);
  for (int s = 0; s < kNC; ++s) {
    float info = t.cFreq[s] != 0 ? total - __builtin_log2f(static_cast<float>(t.cFreq[s])) : total + 2.0f;
    float code = t.cSingle >= 0 ? (s == t.cSingle ? 1.0f : 12.0f)
                                : (t.cLen[s] != 0 ? static_cast<float>(t.cLen[s]) : total + 2.0f);
    pr->c[s] = static_cast<uint32_t>(static_cast<float>(kPriceScale) * 0.5f * (info + code) + 0.5f);
  }
  n = 0;
  for (int p = 0; p < kNP; ++p) n += t.pFreq[p];
  total = __builtin_log2f(static_cast<float>(n) + 1.0f);
  for (int p = 0; p < kNP; ++p) {
    float info = t.pFreq[p] != 0 ? total - __builtin_log2f(static_cast<float>(t.pFreq[p])) : total + 2.0f;
    float code = t.pSingle >= 0 ? (p == t.pSingle ? 1.0f : 6.0f)
                                : (t.pLen[p] != 0 ? static_cast<float>(t.pLen[p]) : total + 2.0f);
    float extra = static_cast<float>(p > 1 ? p - 1 : 0);
    pr->p[p] = static_cast<uint32_t>(static_cast<float>(kPriceScale) * (0.5f * (info + code) + extra) + 0.5f);
  }
}

void DefaultPrices(Prices* pr) {
  for (int s = 0; s < 256; ++s) pr->c[s] = 8 * kPriceScale;
  for (int s = 256; s < kNC; ++s) {
    int len = s - 253;
    pr->c[s] = kPriceScale * static_cast<uint32_t>(6 + BitLength(static_cast<uint32_t>(len)) / 2);
  }
  for (int p = 0; p < kNP; ++p) pr->p[p] = kPriceScale * static_cast<uint32_t>(3 + (p > 1 ? p - 1 : 0));
}

// Shortest-path parse of batch bytes [from, to) (offsets into the batch)
// under the given prices; appends the codes.
void ParseOptimal(Work* w, Codes* out, const uint8_t* batch, int from, int to, const Prices& pr) {
  uint32_t* cost = w->cost;
  const DistClass& dc = w->dc;
  constexpr uint32_t kInf = 0xFFFFFFFFu;
  for (int i = from + 1; i <= to; ++i) cost[i] = kInf;
  cost[from] = 0;
  for (int i = from; i < to; ++i) {
    const uint32_t base = cost[i];
    uint32_t lit = base + pr.c[batch[i]];
    if (lit < cost[i + 1]) {
      cost[i + 1] = lit;
      w->stepLen[i + 1] = 1;
    }
    const Cand* cs = w->cands + static_cast<size_t>(i) * kNP;
    const int n = w->candCount[i];
    int lo = kMinMatch;
    for (int k = 0; k < n; ++k) {
      int hi = cs[k].len;
      if (hi > to - i) hi = to - i;
      const uint32_t dcost = base + pr.p[dc.of[cs[k].dist]];
      if (hi >= 128) lo = hi;  // long matches: only the whole length
      for (int l = lo; l <= hi; ++l) {
        uint32_t c = dcost + pr.c[l + 253];
        if (c < cost[i + l]) {
          cost[i + l] = c;
          w->stepLen[i + l] = static_cast<uint16_t>(l);
          w->stepDist[i + l] = cs[k].dist;
        }
      }
      if (hi + 1 > lo) lo = hi + 1;
    }
  }
  // Walk back, then emit forwards.
  int steps = 0;
  for (int i = to; i > from; i -= w->stepLen[i]) ++steps;
  out->count += steps;
  int at = out->count;
  for (int i = to; i > from; i -= w->stepLen[i]) {
    --at;
    int l = w->stepLen[i];
    if (l == 1) {
      out->sym[at] = batch[i - 1];
      out->dist[at] = 0;
    } else {
      out->sym[at] = static_cast<uint16_t>(l + 253);
      out->dist[at] = w->stepDist[i];
    }
  }
}

// Best parser: per batch, collect the candidates, parse once with rough
// prices, cut into blocks, then re-parse every block with the prices of its
// own previous parse a few times, keeping the smallest. Matches never cross
// a batch's end; a batch is parsed once the buffer holds it and a longest
// match beyond it, or the input is complete.
void ParseBest(Encoder* e, bool final, int rounds) {
  Work* w = e->work;
  Matcher* m = &w->matcher;
  constexpr int kChain = 1024;
  constexpr int kLong = 128;
  Prices& prices = e->prices;  // rough at first, then the previous block's
  Tables* t = &w->tables;
  while (!e->out.overflow) {
    const size_t avail = e->fill - e->pos;
    if (final ? avail == 0 : avail < static_cast<size_t>(kBatchBytes) + kMaxMatch) break;
    const size_t start = e->pos;
    const int n = static_cast<int>(avail < static_cast<size_t>(kBatchBytes) ? avail : kBatchBytes);
    // Candidates; inside a long match the tail of that match stands in for a
    // search.
    int carryLen = 0;
    int carryDist = 0;
    for (int i = 0; i < n; ++i) {
      size_t pos = start + static_cast<size_t>(i);
      Cand* cs = w->cands + static_cast<size_t>(i) * kNP;
      if (carryLen > kMinMatch) {
        --carryLen;
        cs[0].len = static_cast<uint16_t>(carryLen);
        cs[0].dist = static_cast<uint16_t>(carryDist);
        w->candCount[i] = 1;
        InsertUpTo(m, pos + 1);
        continue;
      }
      carryLen = 0;
      InsertUpTo(m, pos);
      int c = FindAll(m, w->dc, pos, kChain, cs);
      w->candCount[i] = static_cast<uint8_t>(c);
      if (c > 0 && cs[c - 1].len >= kLong) {
        carryLen = cs[c - 1].len;
        carryDist = cs[c - 1].dist;
      }
      InsertUpTo(m, pos + 1);
    }
    const uint8_t* batch = w->buffer + start;
    // First parse of the whole batch, then block cuts on it.
    e->codes.count = 0;
    ParseOptimal(w, &e->codes, batch, 0, n, prices);
    int cutCount = 0;
    SplitBlocks(e->codes, 0, e->codes.count, w->dc, w->flog, t, w->cuts, &cutCount, 5);
    // Byte offsets of the cuts.
    int byteCuts[kMaxCuts];
    {
      int code = 0;
      int byte = 0;
      for (int k = 0; k < cutCount; ++k) {
        while (code < w->cuts[k]) {
          int s = e->codes.sym[code++];
          byte += s < 256 ? 1 : s - 253;
        }
        byteCuts[k] = byte;
      }
    }
    // Each block: start from the prices of its slice of the first parse,
    // then re-price from each round's own counts; the smallest round wins.
    Codes blockCodes{w->sym2, w->dist2, 0};
    int from = 0;
    int codeFrom = 0;
    for (int k = 0; k < cutCount && !e->out.overflow; ++k) {
      const int to = byteCuts[k];
      BlockBits(e->codes, codeFrom, w->cuts[k], w->dc, t);
      codeFrom = w->cuts[k];
      Prices cur;
      PricesFromTables(*t, &cur);
      Prices bestPrices = cur;
      uint64_t bestBits = ~static_cast<uint64_t>(0);
      for (int r = 0; r < rounds; ++r) {
        blockCodes.count = 0;
        ParseOptimal(w, &blockCodes, batch, from, to, cur);
        uint64_t bits = BlockBits(blockCodes, 0, blockCodes.count, w->dc, t);
        if (bits < bestBits) {
          bestBits = bits;
          bestPrices = cur;
        }
        PricesFromTables(*t, &cur);
      }
      blockCodes.count = 0;
      ParseOptimal(w, &blockCodes, batch, from, to, bestPrices);
      // A re-parse could in principle need more codes than one block holds.
      for (int at = 0; at < blockCodes.count; at += kMaxBlockCodes) {
        const int end = blockCodes.count - at > kMaxBlockCodes ? at + kMaxBlockCodes : blockCodes.count;
        WriteBlock(&e->out, blockCodes, at, end, w->dc, t);
      }
      PricesFromTables(*t, &prices);
      from = to;
    }
    e->codes.count = 0;
    e->pos = start + static_cast<size_t>(n);
  }
}

void Parse(Encoder* e, bool final) {
  e->work->matcher.size = e->fill;
  if (e->mode == LzhEncodeMode::kBest) {
    ParseBest(e, final, 4);
  } else if (e->mode == LzhEncodeMode::kReference) {
    ParseReference(e, final);
  } else {
    ParseLazy(e, final);
  }
}

// Drops what lies more than kWindowSize behind the next byte to code and
// rebuilds the chains over the history kept.
void Slide(Encoder* e) {
  Work* w = e->work;
  if (e->pos <= static_cast<size_t>(kWindowSize)) return;
  const size_t shift = e->pos - kWindowSize;
  std::memmove(w->buffer, w->buffer + shift, e->fill - shift);
  e->fill -= shift;
  e->pos -= shift;
  Matcher* m = &w->matcher;
  std::memset(m->head, 0, sizeof m->head);
  m->size = e->fill;
  m->inserted = 0;
  InsertUpTo(m, e->pos);
}

// Starts a stream; the caller has set e->out's range (and sink).
void Begin(Work* w, LzhEncodeMode mode) {
  Encoder* e = &w->encoder;
  e->work = w;
  e->mode = mode;
  e->open = true;
  e->fill = 0;
  e->pos = 0;
  e->total = 0;
  e->prevLen = 0;
  e->prevDist = 0;
  e->pendingLiteral = false;
  e->started = false;
  e->len = 0;
  e->dist = 0;
  e->bufferBytes = 0;
  DefaultPrices(&e->prices);
  e->codes.sym = w->sym;
  e->codes.dist = w->dist;
  e->codes.count = 0;
  e->out.acc = 0;
  e->out.bits = 0;
  e->out.overflow = false;
  Matcher* m = &w->matcher;
  std::memset(m->head, 0, sizeof m->head);
  m->in = w->buffer;
  m->size = 0;
  m->inserted = 0;
}

void Feed(Encoder* e, const uint8_t* bytes, size_t length) {
  Work* w = e->work;
  e->total += length;
  while (length > 0 && !e->out.overflow) {
    if (e->fill == kBufferBytes) {
      Parse(e, false);
      Slide(e);
    }
    const size_t take = length < kBufferBytes - e->fill ? length : kBufferBytes - e->fill;
    std::memcpy(w->buffer + e->fill, bytes, take);
    e->fill += take;
    bytes += take;
    length -= take;
  }
}

void Finish(Encoder* e) {
  e->open = false;
  if (e->total > 0) {
    Parse(e, true);
  } else {
    // The empty stream: one block of no codes.
    WriteBlock(&e->out, e->codes, 0, 0, e->work->dc, &e->work->tables);
  }
  if (!e->out.overflow) {
    PutBits(&e->out, 0, 7);
    FlushWholeBytes(&e->out);
  }
  if (e->out.sink.write != nullptr) DrainToSink(&e->out);
}

// The work block is one flat heap block (so that DestroyDecoder can free it
// like any other); the distance classes are filled once, the chains per
// stream. Only what may be read before it is written is cleared: the rest,
// most of it the best parser's candidates, costs memory only once a parser
// touches it, so the default parser keeps a few MB of the block.
Work* AllocWork() {
  Work* w = static_cast<Work*>(Sys().Allocate(sizeof(Work)));
  if (w == nullptr) return nullptr;
  std::memset(&w->matcher, 0, sizeof w->matcher);
  std::memset(&w->tables, 0, sizeof w->tables);
  std::memset(&w->encoder, 0, sizeof w->encoder);
  for (uint32_t d = 0; d < kWindowSize; ++d) w->dc.of[d] = static_cast<uint8_t>(BitLength(d));
  w->flog[0] = 0;
  for (int f = 1; f < kLogTable; ++f) w->flog[f] = static_cast<float>(f) * __builtin_log2f(static_cast<float>(f));
  return w;
}

// The whole input into one output range.
int32_t EncodeInto(Work* w, const uint8_t* in, size_t size, uint8_t* out, size_t capacity, LzhEncodeMode mode,
                   size_t* written) {
  Encoder* e = &w->encoder;
  Begin(w, mode);
  e->out.begin = out;
  e->out.next = out;
  e->out.end = out + capacity;
  e->out.sink = LzhSink{nullptr, nullptr};
  Feed(e, in, size);
  Finish(e);
  *written = static_cast<size_t>(e->out.next - out);
  return e->out.overflow ? 0 : 1;
}

constexpr uint64_t kMaxInput = 0xFFFFFFF0u;

}  // namespace

int32_t EncodeLzhBytes(const uint8_t* in, size_t size, uint8_t* out, size_t capacity, LzhEncodeMode mode,
                       size_t* written) {
  *written = 0;
  if (size > kMaxInput) return kLzhEncodeTooLarge;
  Work* w = AllocWork();
  if (w == nullptr) return kLzhNoMemory;
  int32_t result = EncodeInto(w, in, size, out, capacity, mode, written);
  FreeBlock(w);
  return result;
}

int32_t EncodeStream(LzhDecoder* state, ByteRange* input, ByteRange* output, LzhEncodeMode mode) {
  if (state == nullptr || input == nullptr || output == nullptr) return kLzhBadHandle;
  if (state->error != 0) return state->error;
  const size_t size = static_cast<size_t>(input->end - input->next);
  if (size > kMaxInput) return kLzhEncodeTooLarge;
  if (state->encoderWork == nullptr) state->encoderWork = AllocWork();
  if (state->encoderWork == nullptr) return kLzhNoMemory;
  size_t written = 0;
  int32_t result = EncodeInto(static_cast<Work*>(state->encoderWork), input->next, size, output->next,
                              static_cast<size_t>(output->end - output->next), mode, &written);
  input->next += size;
  input->taken += static_cast<uint32_t>(size);
  output->next += written;
  return result;
}

int32_t BeginEncode(LzhDecoder* state, LzhSink sink, LzhEncodeMode mode) {
  if (state == nullptr || sink.write == nullptr) return kLzhBadHandle;
  if (state->error != 0) return state->error;
  if (state->encoderWork == nullptr) state->encoderWork = AllocWork();
  if (state->encoderWork == nullptr) return kLzhNoMemory;
  Work* w = static_cast<Work*>(state->encoderWork);
  Begin(w, mode);
  Encoder* e = &w->encoder;
  e->out.begin = w->sinkBuffer;
  e->out.next = w->sinkBuffer;
  e->out.end = w->sinkBuffer + kSinkBufferBytes;
  e->out.sink = sink;
  return 1;
}

int32_t EncodeMore(LzhDecoder* state, const uint8_t* bytes, size_t length) {
  if (state == nullptr || state->encoderWork == nullptr || (bytes == nullptr && length != 0)) return kLzhBadHandle;
  Encoder* e = &static_cast<Work*>(state->encoderWork)->encoder;
  if (!e->open || e->out.sink.write == nullptr) return kLzhBadHandle;
  if (length > kMaxInput - e->total) {
    e->open = false;
    return kLzhEncodeTooLarge;
  }
  Feed(e, bytes, length);
  if (e->out.overflow) {
    e->open = false;
    return kLzhEncodeSinkRefused;
  }
  return 1;
}

int32_t FinishEncode(LzhDecoder* state) {
  if (state == nullptr || state->encoderWork == nullptr) return kLzhBadHandle;
  Encoder* e = &static_cast<Work*>(state->encoderWork)->encoder;
  if (!e->open || e->out.sink.write == nullptr) return kLzhBadHandle;
  Finish(e);
  return e->out.overflow ? kLzhEncodeSinkRefused : 1;
}

}  // namespace inst
