// CRC-16/ARC (reflected polynomial 0xA001, start 0, no final XOR), kept with
// its two bytes swapped: Crc16Update takes and returns the swapped value, and
// records store that swapped value as a little-endian u16. Check value over
// "123456789" from 0: 0x3DBB.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

// 512 bytes: [0..255] low bytes, [256..511] high bytes of the table words.
constexpr size_t kCrc16TableSize = 512;

// A new table, or null when memory runs out; the caller frees it.
uint8_t* MakeCrc16Table();

// No table: 0xFFFF. Length 0: start unchanged. Feeding in pieces equals
// feeding whole.
uint16_t Crc16Update(const uint8_t* table, uint16_t start, const void* bytes, size_t length);

}  // namespace inst
