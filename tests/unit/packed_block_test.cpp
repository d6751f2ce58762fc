#include "format/packed_block.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/fake_platform.h"

namespace {

class PackedBlock : public ::testing::Test {
 protected:
  FakePlatform fake;
  // A text of the size and kind the stub carries (the built-in agreement).
  std::vector<unsigned char> agreement = [] {
    std::ifstream file(INST_SOURCE_DIR "/resources/license.txt", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }();

  void SetUp() override { ASSERT_EQ(agreement.size(), 7263u); }
};

TEST_F(PackedBlock, PackedFormUnpacksToTheSameBytes) {
  std::vector<unsigned char> packed(agreement.size() + 1024);
  const size_t packedSize = inst::PackBlock(agreement.data(), agreement.size(), packed.data(), packed.size());
  ASSERT_GT(packedSize, inst::kPackedBlockHeaderSize);
  EXPECT_LT(packedSize, agreement.size() / 2);  // worth carrying packed
  EXPECT_EQ(packed[0] | packed[1] << 8 | packed[2] << 16 | packed[3] << 24, 7263);

  size_t size = 0;
  uint8_t* text = inst::UnpackBlock(packed.data(), packedSize, &size);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(text, text + size), agreement);
  EXPECT_EQ(text[size], '\0');  // ready for the text box
  std::free(text);

  EXPECT_EQ(inst::PackBlock(agreement.data(), agreement.size(), packed.data(), 100), 0u);
}

TEST_F(PackedBlock, DamagedOrShortPackedFormsGiveNothing) {
  size_t size = 0;
  const unsigned char tooShort[] = {1, 0, 0};
  EXPECT_EQ(inst::UnpackBlock(tooShort, sizeof tooShort, &size), nullptr);
  // A block head that announces a code-length code over more symbols than
  // there are: not an -lh5- stream.
  const unsigned char damaged[] = {16, 0, 0, 0, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(inst::UnpackBlock(damaged, sizeof damaged, &size), nullptr);
  std::vector<unsigned char> packed(agreement.size() + 1024);
  const size_t packedSize = inst::PackBlock(agreement.data(), agreement.size(), packed.data(), packed.size());
  ASSERT_GT(packedSize, 0u);
  fake.allocationsLeft = 0;  // no memory for the text
  EXPECT_EQ(inst::UnpackBlock(packed.data(), packedSize, &size), nullptr);
}

}  // namespace
