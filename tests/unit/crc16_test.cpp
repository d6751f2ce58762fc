/*
 * Tests the table form of CRC-16 against a bit-at-a-time reference. MakeCrc16Table returns a heap
 * table, which the Table wrapper frees, laid out as 256 low bytes followed by 256 high bytes.
 * Crc16Update folds a buffer into a running value, so a CRC can be built in pieces. The fake
 * platform lets the last test make the table's allocation fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "format/crc16.h"
#include "support/fake_platform.h"

namespace {

struct Table {
  uint8_t* bytes = inst::MakeCrc16Table();
  ~Table() { std::free(bytes); }
};

// Bit-at-a-time CRC-16/ARC, the definition the table form must agree with.
uint16_t ReferenceArc(const std::vector<uint8_t>& data) {
  uint16_t crc = 0;
  for (uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
  }
  return crc;
}

// Crc16Update's result is the reference value with its two bytes exchanged, as the split test
// checks, so the reference is swapped before comparing.
uint16_t Swapped(uint16_t value) { return uint16_t(value << 8 | value >> 8); }

TEST(Crc16, TableLayoutAndCheckValue) {
  Table table;
  ASSERT_NE(table.bytes, nullptr);
  // T[1] = 0xC0C1, T[128] = 0xA001, T[255] = 0x4040: low bytes first, then high bytes.
  EXPECT_EQ(table.bytes[1], 0xC1);
  EXPECT_EQ(table.bytes[256 + 1], 0xC0);
  EXPECT_EQ(table.bytes[128], 0x01);
  EXPECT_EQ(table.bytes[256 + 128], 0xA0);
  EXPECT_EQ(table.bytes[255] | table.bytes[256 + 255] << 8, 0x4040);

  const std::string check = "123456789";
  EXPECT_EQ(inst::Crc16Update(table.bytes, 0, check.data(), check.size()), 0x3DBB);
  EXPECT_EQ(inst::Crc16Update(table.bytes, 0x1234, check.data(), 0), 0x1234);
  // With no table there is no CRC, and the call returns 0xFFFF.
  EXPECT_EQ(inst::Crc16Update(nullptr, 0, check.data(), check.size()), 0xFFFF);
}

TEST(Crc16, AnySplitOfAnyLengthEqualsTheWholeAndTheDefinition) {
  Table table;
  std::mt19937 random(7);
  // Lengths around the eight-byte steps and the short-buffer threshold.
  for (size_t length : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 71u, 1000u, 4099u}) {
    std::vector<uint8_t> data(length);
    for (uint8_t& byte : data) byte = uint8_t(random());
    uint16_t whole = inst::Crc16Update(table.bytes, 0, data.data(), data.size());
    EXPECT_EQ(whole, Swapped(ReferenceArc(data))) << "length " << length;
    // Cuts at 0 and at the full length check that an empty piece at either end leaves the running
    // value unchanged.
    for (size_t cut : {size_t(0), size_t(1), length / 3, length - 1, length}) {
      uint16_t first = inst::Crc16Update(table.bytes, 0, data.data(), cut);
      EXPECT_EQ(inst::Crc16Update(table.bytes, first, data.data() + cut, length - cut), whole)
          << "length " << length << " cut " << cut;
    }
  }
}

TEST(Crc16, NoTableWhenMemoryRunsOut) {
  FakePlatform fake;
  fake.allocationsLeft = 0;
  EXPECT_EQ(inst::MakeCrc16Table(), nullptr);
}

}  // namespace
