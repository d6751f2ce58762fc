/*
 * Table-driven CRC-32, most significant bit first: MakeDevconCrcTable fills 256 entries that
 * DevconCrc then reads once per byte.
 */
#include "format/devcon_crc.h"

namespace inst {

bool MakeDevconCrcTable(uint32_t* table) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    table[i] = crc;
  }
  return true;
}

uint32_t DevconCrc(uint32_t crc, const uint8_t* data, uint32_t size, const uint32_t* table) {
  // The register's top byte XOR the data byte picks the entry; the register shifts left eight
  // bits.
  for (uint32_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

}  // namespace inst
