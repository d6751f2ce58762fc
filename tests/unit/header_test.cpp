/*
 * Checks the distribution header's binary layout and how FindDistribution and LocateDistribution
 * find it inside a setup file. SampleHeader gives nearly every field a distinct value, Encoded
 * turns it into the fixed kHeaderSize block, and FileWith places such a block at a chosen offset
 * among filler bytes. Locate writes that file to a temporary folder, runs FindDistribution on a
 * real stream, then reads the rest of the stream to learn where the search left it. The fatal-path
 * test relies on FakePlatform recording the single message and ending the run by throwing
 * ProcessEnded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/payload_reader.h"
#include "format/header.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// FolderFileCount has slots 0, 1 and 15 set with gaps between them, so the layout test can see
// each array slot land at its own offset.
inst::DistributionHeader SampleHeader() {
  inst::DistributionHeader header{};
  header.FileCount = 64;
  header.TotalUnpackedSize = 9733280;
  header.TotalPackedSize = 123456;
  header.TotalRecordSize = 4321;
  header.Reserved272 = 0xFFFFFFFF;
  header.VolumeNumber = inst::kSingleFileVolume;
  header.VolumeExtra = 77;
  header.FolderFileCount[0] = 63;
  header.FolderFileCount[1] = 1;
  header.FolderFileCount[15] = 9;
  header.FolderUnpackedSize[0] = 7321000;
  header.FolderUnpackedSize[15] = 5;
  header.Reserved412 = 0xABCD;
  std::strcpy(header.ProductName, "KESTO");
  std::strcpy(header.ProductVersion, "V3.8");
  std::strcpy(header.ProductPlatform, "for Windows NT/2000/XP/Vista/7/8/10 (32-Bit)");
  std::strcpy(header.BoardFamily, "SORVI(R)");
  header.BuildTime = 1683223344;
  header.Reserved748[1] = 3;
  return header;
}

Bytes Encoded(const inst::DistributionHeader& header) {
  Bytes bytes(inst::kHeaderSize);
  inst::EncodeHeader(header, bytes.data());
  return bytes;
}

// A file of `size` filler bytes with `insert` placed at `offset`.
Bytes FileWith(size_t size, size_t offset, const Bytes& insert) {
  Bytes file(size, 0x4D);
  // When the insert runs past size, the file grows to hold it, so a header can be the last thing
  // in the file: size 3072 at offset 3072 gives 3072 + kHeaderSize bytes.
  if (file.size() < offset + insert.size()) file.resize(offset + insert.size());
  std::copy(insert.begin(), insert.end(), file.begin() + static_cast<long>(offset));
  return file;
}

struct Located {
  inst::LocateResult result;
  inst::DistributionHeader header;
  uint64_t offset;
  uint64_t positionAfter;
};

Located Locate(const TempDir& dir, const Bytes& file) {
  dir.Write("setup.exe", file);
  inst::PlatformFile* stream = inst::Sys().OpenRead((dir / "setup.exe").c_str());
  EXPECT_NE(stream, nullptr);
  Located located{};
  located.result = inst::FindDistribution(stream, &located.header, &located.offset);
  unsigned char probe;
  // Where the stream stands: count what is left after it.
  uint64_t left = 0;
  while (inst::Sys().Read(stream, &probe, 1) == 1) ++left;
  // The stream position is the file size minus the bytes still unread; after a find at 1024 it
  // must be 1024 + kHeaderSize.
  located.positionAfter = file.size() - left;
  inst::Sys().Close(stream);
  return located;
}

TEST(Header, FieldsStandAtTheirOffsetsAndRoundTrip) {
  const inst::DistributionHeader header = SampleHeader();
  const Bytes bytes = Encoded(header);
  // Reads a little-endian 32-bit value; the top byte is widened to uint32_t before the 24-bit
  // shift so it does not shift into an int's sign bit.
  auto u32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24; };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 36), "ZAMO(R)....SOFTWARE.....DISTRIBUTION");
  // After the 36 characters of text, the remaining signature bytes are all decimal digits.
  for (size_t i = 36; i < inst::kSignatureSize; ++i) EXPECT_TRUE(bytes[i] >= '0' && bytes[i] <= '9');
  EXPECT_EQ(u32(256), 64u);
  EXPECT_EQ(u32(260), 9733280u);
  EXPECT_EQ(u32(272), 0xFFFFFFFFu);
  EXPECT_EQ(u32(276), 0xFFFFFFFFu);
  EXPECT_EQ(u32(284 + 15 * 4), 9u);
  EXPECT_EQ(u32(348), 7321000u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[418])), "KESTO");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[546])), "for Windows NT/2000/XP/Vista/7/8/10 (32-Bit)");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[610])), "SORVI(R)");
  EXPECT_EQ(u32(740), 1683223344u);
  // The block is zero from 756 to its end.
  for (size_t i = 756; i < inst::kHeaderSize; ++i) EXPECT_EQ(bytes[i], 0) << i;

  inst::DistributionHeader decoded{};
  inst::DecodeHeader(bytes.data(), &decoded);
  // Decoding and encoding again gives the same bytes. The decoded HeaderCrc equals
  // ComputeHeaderCrc over the block and the little-endian 16-bit value at 416, just before
  // ProductName at 418.
  EXPECT_EQ(Encoded(decoded), bytes);
  EXPECT_EQ(decoded.HeaderCrc, inst::ComputeHeaderCrc(bytes.data()));
  EXPECT_EQ(decoded.HeaderCrc, bytes[416] | bytes[417] << 8);
}

TEST(Header, TextWithoutTerminatorKeeps63Characters) {
  Bytes bytes = Encoded(SampleHeader());
  // All 64 bytes of ProductName are filled with no terminator; decoding keeps 63 characters so the
  // field is still a terminated C string.
  std::memset(&bytes[418], 'K', 64);
  inst::DistributionHeader decoded{};
  inst::DecodeHeader(bytes.data(), &decoded);
  EXPECT_EQ(std::string(decoded.ProductName), std::string(63, 'K'));
}

TEST(LocateDistribution, FindsOnlyAnIntactHeaderAtA1024Boundary) {
  FakePlatform fake;
  TempDir dir;
  const Bytes header = Encoded(SampleHeader());
  Bytes stored(header.begin(), header.begin() + inst::kSignatureSize);
  // With byte 40 changed, the bytes only come close to the signature, so a file holding them must
  // give kNotFound, not kCorrupted.
  stored[40] = static_cast<unsigned char>(stored[40] - 1);  // the copy a program image holds
  Bytes damaged = header;
  // One flipped bit deep in the block leaves the signature intact, and such a header must be
  // reported as kCorrupted.
  damaged[600] ^= 0x01;
  // Dropping the last byte leaves a header cut short at the end of the file, which counts as not
  // found.
  Bytes tail(header.begin(), header.end() - 1);

  struct Case {
    const char* name;
    Bytes file;
    inst::LocateResult expected;
    uint64_t offset;
  } cases[] = {
      {"at 1024", FileWith(1024, 1024, header), inst::LocateResult::kFound, 1024},
      {"at 2048 with entries after", FileWith(5000, 2048, header), inst::LocateResult::kFound, 2048},
      {"last thing in the file", FileWith(3072, 3072, header), inst::LocateResult::kFound, 3072},
      {"at offset 0", FileWith(4096, 0, header), inst::LocateResult::kNotFound, 0},
      {"unaligned", FileWith(4096, 1500, header), inst::LocateResult::kNotFound, 0},
      {"nothing attached, stored copy inside", FileWith(8192, 2048, stored), inst::LocateResult::kNotFound, 0},
      {"empty file", Bytes(), inst::LocateResult::kNotFound, 0},
      {"header cut short", FileWith(1024, 1024, tail), inst::LocateResult::kNotFound, 0},
      {"one byte changed", FileWith(2048, 2048, damaged), inst::LocateResult::kCorrupted, 0},
  };
  // An intact header is accepted only at a nonzero multiple of 1024; the same block at offset 0 or
  // 1500 gives kNotFound.
  for (const Case& c : cases) {
    Located located = Locate(dir, c.file);
    EXPECT_EQ(located.result, c.expected) << c.name;
    if (c.expected == inst::LocateResult::kFound) {
      EXPECT_EQ(located.offset, c.offset) << c.name;
      EXPECT_EQ(located.positionAfter, c.offset + inst::kHeaderSize) << c.name;
      EXPECT_STREQ(located.header.ProductName, "KESTO");
      EXPECT_EQ(located.header.BuildTime, 1683223344u);
    }
  }
}

TEST(LocateDistribution, FailuresAreFatalInTheInstallersWords) {
  FakePlatform fake;
  TempDir dir;
  const Bytes header = Encoded(SampleHeader());
  Bytes damaged = header;
  // Flipping the top bit of byte 300 changes a folder count inside an otherwise intact header.
  damaged[300] ^= 0x80;
  struct Case {
    Bytes file;
    int allocations;
    const char* text;
  } cases[] = {
      {FileWith(4096, 0, header), -1, "Can't find attachments (3).\n\nInstallation terminated."},
      {FileWith(1024, 1024, damaged), -1, "Attachments corrupted (3).\n\nInstallation terminated."},
      {FileWith(1024, 1024, header), 0, "Insufficient memory (2).\n\nInstallation terminated."},
  };
  for (const Case& c : cases) {
    dir.Write("setup.exe", c.file);
    inst::PlatformFile* stream = inst::Sys().OpenRead((dir / "setup.exe").c_str());
    inst::DistributionHeader out{};
    fake.shown.clear();
    // allocationsLeft 0 makes the next allocation fail, which gives the memory message; the other
    // cases use -1, which is also set again before Close.
    fake.allocationsLeft = c.allocations;
    EXPECT_THROW(inst::LocateDistribution(stream, &out), ProcessEnded);
    fake.allocationsLeft = -1;
    inst::Sys().Close(stream);
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_EQ(fake.shown[0].text, c.text);
  }
}

}  // namespace
