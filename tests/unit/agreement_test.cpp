#include "pages/agreement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

// The agreement exactly as the stub carries it.
std::vector<unsigned char> StoredAgreement() {
  FILE* file = std::fopen(INST_SOURCE_DIR "/resources/license.txt", "rb");
  std::vector<unsigned char> bytes;
  if (file == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  std::fclose(file);
  return bytes;
}

const char* AsText(const std::vector<unsigned char>& bytes) { return reinterpret_cast<const char*>(bytes.data()); }

// Where the printer port goes in these tests.
std::string g_printerFile;
std::vector<std::string> g_opened;

class Agreement : public ::testing::Test {
 protected:
  FakePlatform fake;
  TempDir dir;
  std::vector<unsigned char> agreement = StoredAgreement();

  void SetUp() override {
    ASSERT_EQ(agreement.size(), 7263u);
    g_printerFile = dir / "printer";
    g_opened.clear();
    fake.table.CreateForWrite = [](const char* path) {
      g_opened.push_back(path);
      const std::string target = std::string(path) == "LPT1" ? g_printerFile : path;
      return inst::PosixPlatform()->CreateForWrite(target.c_str());
    };
  }
};

TEST_F(Agreement, SavedByteForByte) {
  const std::string path = dir / "agreement.txt";
  dir.Write("agreement.txt", std::string(9000, 'x'));  // an older, longer file is replaced
  ASSERT_TRUE(inst::SaveAgreement(path.c_str(), AsText(agreement), agreement.size()));
  EXPECT_EQ(dir.Read("agreement.txt"), agreement);
}

TEST_F(Agreement, PrintedByteForByteWithOneFormFeed) {
  ASSERT_TRUE(inst::PrintAgreement(AsText(agreement), agreement.size()));
  ASSERT_EQ(g_opened, std::vector<std::string>{"LPT1"});
  std::vector<unsigned char> expected = agreement;
  expected.push_back('\f');
  EXPECT_EQ(dir.Read("printer"), expected);
}

TEST_F(Agreement, FailuresAreReported) {
  EXPECT_FALSE(inst::SaveAgreement((dir / "missing/folder/a.txt").c_str(), AsText(agreement), agreement.size()));
  fake.table.Write = [](inst::PlatformFile* file, const void* buffer, size_t bytes) {
    return inst::PosixPlatform()->Write(file, buffer, bytes / 2);
  };
  EXPECT_FALSE(inst::SaveAgreement((dir / "short.txt").c_str(), AsText(agreement), agreement.size()));
  EXPECT_FALSE(inst::PrintAgreement(AsText(agreement), agreement.size()));
}

TEST_F(Agreement, PackedFormUnpacksToTheSameBytes) {
  std::vector<unsigned char> packed(agreement.size() + 1024);
  const size_t packedSize = inst::PackAgreement(agreement.data(), agreement.size(), packed.data(), packed.size());
  ASSERT_GT(packedSize, inst::kPackedAgreementHeaderSize);
  EXPECT_LT(packedSize, agreement.size() / 2);  // worth carrying packed
  EXPECT_EQ(packed[0] | packed[1] << 8 | packed[2] << 16 | packed[3] << 24, 7263);

  size_t size = 0;
  char* text = inst::UnpackAgreement(packed.data(), packedSize, &size);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(text, text + size), agreement);
  EXPECT_EQ(text[size], '\0');  // ready for the text box
  std::free(text);

  EXPECT_EQ(inst::PackAgreement(agreement.data(), agreement.size(), packed.data(), 100), 0u);
}

TEST_F(Agreement, DamagedOrShortPackedFormsGiveNothing) {
  size_t size = 0;
  const unsigned char tooShort[] = {1, 0, 0};
  EXPECT_EQ(inst::UnpackAgreement(tooShort, sizeof tooShort, &size), nullptr);
  // A block head that announces a code-length code over more symbols than
  // there are: not an -lh5- stream.
  const unsigned char damaged[] = {16, 0, 0, 0, 0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(inst::UnpackAgreement(damaged, sizeof damaged, &size), nullptr);
  std::vector<unsigned char> packed(agreement.size() + 1024);
  const size_t packedSize = inst::PackAgreement(agreement.data(), agreement.size(), packed.data(), packed.size());
  ASSERT_GT(packedSize, 0u);
  fake.allocationsLeft = 0;  // no memory for the text
  EXPECT_EQ(inst::UnpackAgreement(packed.data(), packedSize, &size), nullptr);
}

}  // namespace
