// The checksum that vouches for a devcon copy: the product description stores
// it for each copy it names, and the driver step compares it before running one.
#pragma once

#include <cstdint>

namespace inst {

// CRC-32, polynomial 0x04C11DB7, most significant bit first, start 0, no
// final inversion ("abc" gives 0x2C17398C).
uint32_t DevconCrc(uint32_t crc, const uint8_t* data, uint32_t size, const uint32_t* table);
bool MakeDevconCrcTable(uint32_t* table);  // 256 entries

}  // namespace inst
