/*
 * Checks that the agreement text is saved to a file and printed to the printer port byte for byte,
 * with one form feed added when printing, and that failed writes are reported. The fixture reads
 * the licence file from the source tree. It points the fake platform's CreateForWrite at real
 * files, sending "LPT1" to a temp file and recording every opened path.
 */
#include "pages/agreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

// The agreement exactly as the stub carries it.
std::vector<unsigned char> StoredAgreement() {
  FILE* file = std::fopen(INST_SOURCE_DIR "/resources/license.txt", "rb");
  std::vector<unsigned char> bytes;
  // A missing file yields an empty vector, which the size check in SetUp then fails.
  if (file == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
  std::fclose(file);
  return bytes;
}

const char* AsText(const std::vector<unsigned char>& bytes) { return reinterpret_cast<const char*>(bytes.data()); }

// Where the printer port goes in these tests.
std::string g_printerFile;
// The hook lambdas capture nothing, so the printer target and the opened paths live in these
// globals.
std::vector<std::string> g_opened;

class Agreement : public ::testing::Test {
 protected:
  FakePlatform fake;
  TempDir dir;
  std::vector<unsigned char> agreement = StoredAgreement();

  void SetUp() override {
    // Pins the exact size so a missing or altered resource fails before any test runs.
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
  // The existing file is longer than the agreement, so an output that was not truncated would fail
  // the comparison.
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
  // Every write now stores only half its bytes, so both saving and printing must report failure.
  fake.table.Write = [](inst::PlatformFile* file, const void* buffer, size_t bytes) {
    return inst::PosixPlatform()->Write(file, buffer, bytes / 2);
  };
  EXPECT_FALSE(inst::SaveAgreement((dir / "short.txt").c_str(), AsText(agreement), agreement.size()));
  EXPECT_FALSE(inst::PrintAgreement(AsText(agreement), agreement.size()));
}

}  // namespace
