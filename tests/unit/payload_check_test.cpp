// The check of the whole distribution at start-up: a short or damaged
// payload ends the installation with the extraction's own report, before
// anything else runs; a sound one leaves the file where the payload starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "format/header.h"
#include "engine/path_text.h"
#include "engine/payload_check.h"
#include "engine/payload_reader.h"
#include "core/install_state.h"
#include "platform/platform.h"
#include "support/distribution_fixture.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

using fixture::Bytes;

constexpr uint64_t kImageSize = 1024;  // the stub's image before the header
constexpr uint64_t kPayloadStart = kImageSize + inst::kHeaderSize;

Bytes Text(size_t size, int seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>("KESTO sdk "[(i + seed) % 10] + (i / 97) % 3);
  return bytes;
}

class PayloadCheck : public ::testing::Test {
 public:
  void SetUp() override {
    inst::g_install = inst::InstallState{};
    inst::ResetPayloadReader();
    distribution = fixture::Build({
        {"readme.txt", Text(300, 1), inst::kMethodStored, 0},
        {"inc\\kesto.h", Text(90000, 2), inst::kMethodPacked, 0},  // more than one read buffer
        {"kestownt.dll", Text(5000, 3), inst::kMethodPacked, 1},
    });
  }
  void TearDown() override {
    if (inst::g_install.ProgramFile != nullptr) inst::Sys().Close(inst::g_install.ProgramFile);
    inst::g_install = inst::InstallState{};
  }

  // Checks the installer made of the header and payload bytes; the text of
  // the report that ended the process, or "" when the check returned.
  std::string Check(const Bytes& payload) {
    Bytes file(kImageSize, 0);
    const Bytes header = fixture::HeaderBytes(distribution.header);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), payload.begin(), payload.end());
    dir.Write("setup.exe", file);
    inst::g_install.Header = distribution.header;
    inst::g_install.ProgramFile = inst::Sys().OpenRead((dir / "setup.exe").c_str());
    EXPECT_NE(inst::g_install.ProgramFile, nullptr);
    inst::ResetPayloadReader();  // a new installer file, as in a new process
    inst::Sys().Seek(inst::g_install.ProgramFile, kPayloadStart);
    fake.shown.clear();
    try {
      inst::CheckDistributionWhole(kPayloadStart);
      return "";
    } catch (const ProcessEnded& ended) {
      EXPECT_EQ(ended.exitCode, 1603);  // nothing was written
      return fake.shown.empty() ? "(no box)" : fake.shown.back().text;
    }
  }

  FakePlatform fake;
  TempDir dir;
  fixture::Distribution distribution;
};

std::string Report(const char* text) { return std::string(text) + "\n\nInstallation terminated."; }

TEST_F(PayloadCheck, ASoundPayloadPassesAndIsReadAgainFromItsStart) {
  ASSERT_EQ(Check(distribution.payload), "");
  EXPECT_TRUE(fake.shown.empty());
  // The next read is the payload's first byte: the first record's length.
  uint8_t first[4] = {};
  ASSERT_EQ(inst::ReadPayload(first, 4), 4u);
  EXPECT_EQ(std::vector<uint8_t>(first, first + 4),
            std::vector<uint8_t>(distribution.payload.begin(), distribution.payload.begin() + 4));
}

// Every kind of damage anywhere in the payload, with the report the
// extraction gives when it reaches it.
TEST_F(PayloadCheck, ShortOrDamagedPayloadsEndWithTheExtractionsReport) {
  const Bytes& sound = distribution.payload;
  const size_t second = distribution.recordAt[1], third = distribution.recordAt[2];
  struct Case {
    const char* what;
    Bytes payload;
    std::string report;
  };
  auto cut = [&](size_t length) { return Bytes(sound.begin(), sound.begin() + length); };
  auto flip = [&](size_t at) {
    Bytes bytes = sound;
    bytes[at] ^= 0x20;
    return bytes;
  };
  Bytes oversized = sound;  // a sealed record that claims more than the header's total
  fixture::PutU32(oversized, third + inst::entry_offset::kUnpackedSize, 90000);
  fixture::Reseal(oversized, third);
  const Case cases[] = {
      {"no payload at all", {}, Report("Corrupted installation file(s) (err=1).")},
      {"cut inside the second record's length", cut(second + 2), Report("Corrupted installation file(s) (err=1).")},
      {"cut inside the second record", cut(second + 20), Report("Corrupted installation file(s) (err=2).")},
      {"cut inside the packed header file", cut(third - 1000), Report("Corrupted installation file(s) (err=3).")},
      {"cut one byte short", cut(sound.size() - 1), Report("Corrupted installation file(s) (err=3).")},
      {"a record byte changed", flip(second + inst::entry_offset::kEntryName), Report("Corrupted installation file(s) (err=6).")},
      {"a packed byte in the middle changed", flip(second + 200 + (third - second) / 2),
       Report("Corrupted installation file(s) (err=4).")},
      {"a stored byte changed", flip(second - 1), Report("Corrupted installation file(s) (err=4).")},
      {"a record larger than the header's total", oversized, Report("Corrupted installation file(s) (err=6).")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Check(c.payload), c.report);
    inst::Sys().Close(inst::g_install.ProgramFile);
    inst::g_install.ProgramFile = nullptr;
  }
}

// Bytes after the payload (a signature table, for one) are no business of
// the check; diskette sets are checked as their volumes are read.
TEST_F(PayloadCheck, TrailingBytesAndDisketteSetsPass) {
  Bytes longer = distribution.payload;
  longer.insert(longer.end(), 1515, 0x30);
  EXPECT_EQ(Check(longer), "");
  inst::Sys().Close(inst::g_install.ProgramFile);
  inst::g_install.ProgramFile = nullptr;
  distribution.header.VolumeNumber = 0;
  EXPECT_EQ(Check({}), "");
}

// What the check says a folder must leave room for is exactly what the
// extraction writes there: at the longest folder that room allows, every
// entry and its work file fit a path; one character more and one does not.
// Short names in subfolders need their work file's fallback name, which is
// longer than they are.
TEST_F(PayloadCheck, TheRoomAFolderNeedsFitsEveryEntrysWorkFile) {
  distribution = fixture::Build({
      {"readme.txt", Text(30, 1), inst::kMethodStored, 0},
      {"inc\\k.h", Text(40, 2), inst::kMethodStored, 0},
      {"lib\\kestownt.dll", Text(50, 3), inst::kMethodPacked, 0},
      {"x.dll", Text(50, 4), inst::kMethodStored, 1},
  });
  ASSERT_EQ(Check(distribution.payload), "");
  struct Folder {
    int index;
    std::vector<const char*> names;
  };
  for (const Folder& folder : {Folder{0, {"readme.txt", "inc\\k.h", "lib\\kestownt.dll"}}, Folder{1, {"x.dll"}}}) {
    const size_t room = inst::LongestEntryName(folder.index);
    ASSERT_GT(room, 0u);
    for (size_t extra : {size_t{0}, size_t{1}}) {
      const std::string base = "C:\\" + std::string(inst::kMaxPathLength - 1 - room - 3 + extra, 'k');
      bool allFit = true;
      for (const char* name : folder.names) {
        char path[inst::kPathBufferSize];
        char work[inst::kPathBufferSize];
        allFit = allFit && inst::JoinPath(base.c_str(), name, path) && inst::SideName(path, inst::kWorkSuffix, 0, work);
      }
      EXPECT_EQ(allFit, extra == 0) << "folder " << folder.index << ", " << base.size() << " characters";
    }
  }
}

}  // namespace
