#include "format/crc16.h"

#include "platform/platform.h"

namespace inst {

namespace {

// Table word i: i shifted right eight times, each shift followed by an XOR
// with 0xA001 when the bit shifted out was 1.
uint16_t TableWord(unsigned i) {
  uint16_t word = uint16_t(i);
  for (int bit = 0; bit < 8; ++bit) word = (word & 1) ? uint16_t((word >> 1) ^ 0xA001) : uint16_t(word >> 1);
  return word;
}

// Eight tables for taking eight bytes a step: slice[k][i] is the CRC of byte i
// followed by k zero bytes. Built once, on first use of a long buffer. They work
// on the plain (unswapped) register; Crc16Update swaps on the way in and out.
constexpr size_t kSlices = 8;
constexpr size_t kSlicedMinimum = 64;  // below this the byte loop is as fast
uint16_t g_slice[kSlices][256];
bool g_sliceReady = false;

void BuildSlices() {
  for (unsigned i = 0; i < 256; ++i) g_slice[0][i] = TableWord(i);
  for (size_t k = 1; k < kSlices; ++k) {
    for (unsigned i = 0; i < 256; ++i) {
      uint16_t previous = g_slice[k - 1][i];
      g_slice[k][i] = uint16_t((previous >> 8) ^ g_slice[0][previous & 0xFF]);
    }
  }
  g_sliceReady = true;
}

}  // namespace

uint8_t* MakeCrc16Table() {
  uint8_t* table = static_cast<uint8_t*>(Sys().Allocate(kCrc16TableSize));
  if (!table) return nullptr;
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t word = TableWord(i);
    table[i] = uint8_t(word);
    table[256 + i] = uint8_t(word >> 8);
  }
  return table;
}

uint16_t Crc16Update(const uint8_t* table, uint16_t start, const void* bytes, size_t length) {
  if (!table) return 0xFFFF;
  if (length == 0) return start;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  // The swapped form keeps the register's low byte in its high byte.
  uint8_t lo = uint8_t(start >> 8);
  uint8_t hi = uint8_t(start);
  if (length >= kSlicedMinimum) {
    if (!g_sliceReady) BuildSlices();
    uint16_t crc = uint16_t(lo | hi << 8);
    for (; length >= kSlices; length -= kSlices, p += kSlices) {
      uint16_t x = uint16_t(crc ^ (p[0] | p[1] << 8));
      crc = uint16_t(g_slice[7][x & 0xFF] ^ g_slice[6][x >> 8] ^ g_slice[5][p[2]] ^ g_slice[4][p[3]] ^
                     g_slice[3][p[4]] ^ g_slice[2][p[5]] ^ g_slice[1][p[6]] ^ g_slice[0][p[7]]);
    }
    lo = uint8_t(crc);
    hi = uint8_t(crc >> 8);
  }
  const uint8_t* low = table;
  const uint8_t* high = table + 256;
  for (; length; --length) {
    uint8_t k = uint8_t(*p++ ^ lo);
    lo = uint8_t(low[k] ^ hi);
    hi = high[k];
  }
  return uint16_t(lo << 8 | hi);
}

}  // namespace inst
