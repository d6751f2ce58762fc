/*
 * Checks text joining, formatting into a growing buffer, bounded appends and allocation helpers.
 * The OrEnd forms show "No memory!" and end the process with code 1603 when memory runs out, while
 * the Try and plain-allocation forms return null. Ending the process surfaces here as
 * ProcessEnded, and the fake records every message shown and limits allocations through
 * allocationsLeft.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text_or_end.h"
#include "support/fake_platform.h"
#include "text/text.h"

namespace {

// No null check: every call here must return text.
std::string Take(char* text) {
  std::string copy(text);
  std::free(text);
  return copy;
}

// Null pieces are skipped and nothing is put between pieces. An empty list gives "", not null.
TEST(JoinTexts, SkipsAbsentPiecesAndAddsNoSeparator) {
  FakePlatform fake;
  EXPECT_EQ(Take(inst::JoinTexts({"C:\\ZAMO", nullptr, "\\KESTO.HTM"})), "C:\\ZAMO\\KESTO.HTM");
  EXPECT_EQ(Take(inst::JoinTexts({})), "");
  EXPECT_EQ(Take(inst::JoinTexts({nullptr, nullptr})), "");
}

// TryJoinTexts returns null and shows nothing. JoinTexts shows one message and ends with 1603.
TEST(JoinTexts, RefusedHeapEndsWithNoMemoryButTryFormReturnsNull) {
  FakePlatform fake;
  fake.allocationsLeft = 0;
  EXPECT_EQ(inst::TryJoinTexts({"a", "b"}), nullptr);
  EXPECT_TRUE(fake.shown.empty());
  try {
    inst::JoinTexts({"a", "b"});
    FAIL() << "JoinTexts returned with no memory";
  } catch (const ProcessEnded& ended) {
    EXPECT_EQ(ended.exitCode, 1603);  // a failure before anything was written
  }
  ASSERT_EQ(fake.shown.size(), 1u);
  EXPECT_EQ(fake.shown[0].text, "No memory!\n\nInstallation terminated.");
}

// Any start size works, including 0, negative ones and ones too small: 3 bytes hold "ab" and its
// terminator exactly, and 512 grows to fit 600. The result's strlen equals the text's length.
TEST(FormatText, GrowsUntilTheWholeTextFitsAndReturnsExactLength) {
  FakePlatform fake;
  const std::string long600(600, 'x');
  struct Case {
    int startSize;
    std::string expected;
  } cases[] = {
      {512, long600}, {1, long600}, {0, "ab"}, {-5, "ab"}, {3, "a"}, {3, "ab"}, {512, ""},
  };
  for (const Case& c : cases) {
    char* text = inst::FormatText(c.startSize, "%s", c.expected.c_str());
    EXPECT_EQ(std::strlen(text), c.expected.size());
    EXPECT_EQ(Take(text), c.expected) << "start size " << c.startSize;
  }
  EXPECT_EQ(Take(inst::FormatText(512, "%s %s %d", "KESTO", "V3.8", 42)), "KESTO V3.8 42");
}

// The buffer ends with at most limit - 1 characters and the call returns the buffer. In the last
// row 250 + 8 = 258 = 259 - 1, so "\\ZAMO\\KESTO" keeps only "\\ZAMO\\KE".
TEST(AppendBounded, KeepsWithinTheLimit) {
  struct Case {
    std::string start;
    const char* text;
    size_t limit;
    std::string expected;
  } cases[] = {
      {"ab", "cd", 10, "abcd"},
      {"ab", "cdef", 5, "abcd"},       // N - 1 characters at most
      {"abcd", "e", 5, "abcd"},        // already N - 1: unchanged
      {"abcdef", "g", 5, "abcdef"},    // already past the limit: unchanged
      {"ab", "cd", 0, "ab"},           // limit 0: nothing happens
      {std::string(250, 'f'), "\\ZAMO\\KESTO", 259, std::string(250, 'f') + "\\ZAMO\\KE"},
  };
  for (const Case& c : cases) {
    char buffer[300] = {};
    std::memcpy(buffer, c.start.data(), c.start.size());
    EXPECT_EQ(inst::AppendBounded(buffer, c.text, c.limit), buffer);
    EXPECT_EQ(std::string(buffer), c.expected);
  }
}

// AllocZeroed(0) gives null, and a real block comes back zero-filled. FreeAndClear frees the block
// and sets the pointer to null. With no allocations left, AllocZeroed returns null while
// AllocOrEnd and DuplicateOrEnd end with ProcessEnded.
TEST(Allocation, ZeroedDuplicateAndFreeAndClear) {
  FakePlatform fake;
  EXPECT_EQ(inst::AllocZeroed(0), nullptr);
  unsigned char* block = static_cast<unsigned char*>(inst::AllocZeroed(64));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(block[i], 0);
  inst::FreeAndClear(&block);
  EXPECT_EQ(block, nullptr);

  char* copy = inst::DuplicateOrEnd("KESTO");
  EXPECT_STREQ(copy, "KESTO");
  inst::FreeAndClear(&copy);

  fake.allocationsLeft = 0;
  EXPECT_EQ(inst::AllocZeroed(16), nullptr);
  EXPECT_THROW(inst::AllocOrEnd(16), ProcessEnded);
  EXPECT_THROW(inst::DuplicateOrEnd("x"), ProcessEnded);
}

}  // namespace
