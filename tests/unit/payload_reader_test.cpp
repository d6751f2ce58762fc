/*
 * Tests the payload reader for both of its sources: a single installer file read where it stands,
 * and a diskette set whose volumes setup.NNN are opened one after another, each after an OK/Cancel
 * prompt shown with kPromptFlags. Each diskette test maps drive A to a temp folder, builds a
 * distribution whose VolumeNumber is not the single-file value, and copies both the decoded header
 * and its raw bytes into g_install as start-up would, because each volume's header copy is
 * compared with those raw bytes. ReadEnding turns a box that ended the process into its text, so
 * refusals can be compared as strings, and Prompts counts the disk requests. The reader and
 * g_install are globals that keep a volume counter and read-ahead between calls, so every test
 * resets both before it reads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "format/header.h"
#include "engine/payload_reader.h"
#include "platform/platform.h"
#include "core/install_state.h"
#include "support/distribution_fixture.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

using fixture::Bytes;

// Prompts keeps only boxes with exactly these flags, so the error box that ends a refused run is
// never counted as a prompt.
constexpr unsigned kPromptFlags = inst::kMbOkCancel | inst::kMbSystemModal;

// The bytes do not repeat every 256 positions, because i / 251 shifts the i * 7 cycle, so a piece
// read from the wrong offset or the wrong volume compares unequal.
Bytes Sequence(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A diskette distribution whose volumes live in a temp folder mapped to A:.
class DisketteReader : public ::testing::Test {
 public:
  // RefusedVolumes calls TearDown and SetUp itself to give each row a fresh drive, header and
  // reader.
  void SetUp() override {
    inst::g_install = inst::InstallState{};
    inst::ResetPayloadReader();
    // Volume names are built as drive paths such as A:\setup.001, and this mapping makes A:
    // resolve to the temp folder.
    inst::MapPosixDrive('A', dir.path().c_str());
    distribution = fixture::Build({{"a.txt", Sequence(100)}});
    distribution.header.VolumeNumber = 0;  // anything but -1: the payload is on diskettes
    inst::g_install.Header = distribution.header;
    const Bytes asRead = fixture::HeaderBytes(distribution.header);
    // The raw bytes are kept next to the decoded header: VolumesMatchTheHeaderBytesAsRead shows
    // that the volumes are matched against these bytes and not against the decoded fields.
    std::copy(asRead.begin(), asRead.end(), inst::g_install.HeaderBytes);
    // Both the prompt text and each volume's name begin with this drive.
    inst::g_install.SourceDrive = 'A';
  }
  void TearDown() override {
    if (inst::g_install.ProgramFile != nullptr) inst::Sys().Close(inst::g_install.ProgramFile);
    inst::g_install.ProgramFile = nullptr;
    // The mapping is removed so that no later test resolves A: to a deleted folder.
    inst::MapPosixDrive('A', nullptr);
  }
  // The name is zero-padded to three digits. The volume holds a header copy carrying this number,
  // then the piece. Extra goes into the copy's own field, and the spanning test gives each volume
  // a different value.
  void WriteVolume(int32_t number, const Bytes& piece, uint32_t extra = 0) {
    char name[32];
    std::snprintf(name, sizeof name, "setup.%03d", number);
    dir.Write(name, fixture::Volume(distribution.header, number, piece, extra));
  }
  // Reads length bytes; returns the text of the box that ended the process,
  // or "" when the read returned.
  std::string ReadEnding(Bytes& out, uint32_t length) {
    // The buffer is sized before the read, so a read that ends the process still leaves a buffer
    // of the right length to inspect.
    out.assign(length, 0);
    try {
      EXPECT_EQ(inst::ReadPayload(out.data(), length), length);
      return "";
    } catch (const ProcessEnded&) {
      return fake.shown.empty() ? "(no box)" : fake.shown.back().text;
    }
  }
  std::vector<std::string> Prompts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& box : fake.shown) {
      if (box.flags == kPromptFlags) texts.push_back(box.text);
    }
    return texts;
  }

  FakePlatform fake;
  TempDir dir;
  fixture::Distribution distribution;
};

// Numbers below 1000 are zero-padded to three digits, and 1000 takes four. The drive is used as
// given, even a backslash.
TEST(PayloadReader, VolumeNames) {
  struct Row {
    int drive;
    int32_t volume;
    const char* name;
  } rows[] = {
      {'A', 1, "A:\\setup.001"},
      {'B', 12, "B:\\setup.012"},
      {'A', 999, "A:\\setup.999"},
      {'A', 1000, "A:\\setup.1000"},
      {'\\', 1, "\\:\\setup.001"},  // started from a network path: never opens
  };
  for (const Row& row : rows) {
    char name[260];
    const size_t length = inst::MakeVolumeName(row.drive, row.volume, name, sizeof name);
    EXPECT_STREQ(name, row.name);
    EXPECT_EQ(length, std::strlen(row.name));
  }
  // With 6 bytes, only 5 characters and the terminator fit, and the returned length is 5, the
  // length actually written, not that of the full name.
  char small[6];
  EXPECT_EQ(inst::MakeVolumeName('A', 1, small, sizeof small), 5u);
  EXPECT_STREQ(small, "A:\\se");
}

// In single-file mode the reader reads straight from ProgramFile at its current position, shows no
// box, and returns a short count at the end of the file instead of ending the process.
TEST(PayloadReader, SingleFileReadsOnceAndReturnsShortCountAtEnd) {
  FakePlatform fake;
  TempDir dir;
  inst::g_install = inst::InstallState{};
  inst::ResetPayloadReader();  // nothing read ahead of an earlier test's file
  inst::g_install.Header.VolumeNumber = inst::kSingleFileVolume;
  const Bytes data = Sequence(10);
  dir.Write("setup.exe", data);
  inst::g_install.ProgramFile = inst::Sys().OpenRead((dir / "setup.exe").c_str());
  ASSERT_NE(inst::g_install.ProgramFile, nullptr);

  uint8_t buffer[16] = {};
  // A zero-length read returns 0 and consumes nothing.
  EXPECT_EQ(inst::ReadPayload(buffer, 0), 0u);
  EXPECT_EQ(inst::ReadPayload(buffer, 4), 4u);
  EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(data.begin(), data.begin() + 4));
  EXPECT_EQ(inst::ReadPayload(buffer, 16), 6u);  // the caller reports the short count
  EXPECT_EQ(Bytes(buffer, buffer + 6), Bytes(data.begin() + 4, data.end()));
  EXPECT_TRUE(fake.shown.empty());
  inst::Sys().Close(inst::g_install.ProgramFile);
  inst::g_install.ProgramFile = nullptr;
}

TEST_F(DisketteReader, FirstReadPromptsForVolumeOneAndSpansVolumesWithOnePromptEach) {
  const Bytes payload = Sequence(3000);
  // The volumes hold 1000, 1 and 1999 bytes. The one-byte volume 2 makes a single read cross two
  // volume boundaries, and the extras differ on each volume, yet the set still reads.
  WriteVolume(1, Bytes(payload.begin(), payload.begin() + 1000), 0x11);
  WriteVolume(2, Bytes(payload.begin() + 1000, payload.begin() + 1001), 0x22);
  WriteVolume(3, Bytes(payload.begin() + 1001, payload.end()), 0x33);

  Bytes out;
  EXPECT_EQ(ReadEnding(out, 999), "");
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Please insert diskette 1 in drive A:"});
  EXPECT_EQ(fake.shown[0].flags, kPromptFlags);
  EXPECT_EQ(out, Bytes(payload.begin(), payload.begin() + 999));

  Bytes rest;
  EXPECT_EQ(ReadEnding(rest, 2001), "");  // 1 byte of volume 1, all of 2, 2000 of 3
  EXPECT_EQ(rest, Bytes(payload.begin() + 999, payload.end()));
  EXPECT_EQ(Prompts(), (std::vector<std::string>{"Please insert diskette 1 in drive A:",
                                                 "Please insert diskette 2 in drive A:",
                                                 "Please insert diskette 3 in drive A:"}));
  // The counter holds the number of the last volume opened.
  EXPECT_EQ(inst::VolumeCounter(), 3);

  uint8_t none[1];
  EXPECT_EQ(inst::ReadPayload(none, 0), 0u);  // a read of 0 bytes never prompts
  EXPECT_EQ(Prompts().size(), 3u);
}

// ProgramFile is open and readable, but in diskette mode the payload comes only from setup.001, so
// none of its 0xEE bytes reach out.
TEST_F(DisketteReader, TheInstallersOwnFileNeverSuppliesPayload) {
  dir.Write("setup.exe", Bytes(50, 0xEE));
  inst::g_install.ProgramFile = inst::Sys().OpenRead((dir / "setup.exe").c_str());
  ASSERT_NE(inst::g_install.ProgramFile, nullptr);
  const Bytes payload = Sequence(30);
  WriteVolume(1, payload);
  Bytes out;
  EXPECT_EQ(ReadEnding(out, 30), "");
  EXPECT_EQ(out, payload);
  EXPECT_EQ(Prompts(), std::vector<std::string>{"Please insert diskette 1 in drive A:"});
}

TEST_F(DisketteReader, MissingVolumeIsAskedForAgainUntilItOpens) {
  const Bytes payload = Sequence(20);
  // The file appears only while the second prompt is up: the first open
  // fails, the prompt repeats, the second open succeeds.
  static std::function<void()> onSecondPrompt;
  onSecondPrompt = [&] { WriteVolume(1, payload); };
  fake.table.ShowMessageBox = [](inst::WindowHandle owner, const char* text, const char* caption, unsigned flags) {
    FakePlatform& current = FakePlatform::Current();
    current.shown.push_back({text, caption, flags, owner});
    if (current.shown.size() == 2) onSecondPrompt();
    // Answering OK every time makes the reader retry the open instead of ending.
    return static_cast<int>(inst::kIdOk);
  };
  Bytes out;
  EXPECT_EQ(ReadEnding(out, 20), "");
  EXPECT_EQ(out, payload);
  EXPECT_EQ(Prompts(), (std::vector<std::string>(2, "Please insert diskette 1 in drive A:")));
  // The retries stay on volume 1 and never advance the counter.
  EXPECT_EQ(inst::VolumeCounter(), 1);
}

// Cancel ends with the bare "Installation terminated." box. A volume that opens but is refused
// ends with an err code: 7 for a header copy that is too short, 8 for the wrong volume number, 9
// for a header copy that differs. Each of these follows one prompt.
TEST_F(DisketteReader, RefusedVolumes) {
  inst::DistributionHeader otherProduct = distribution.header;
  // Only the version text changes, so volume number 1 is right but the header copy no longer
  // matches the bytes read at start-up.
  std::strcpy(otherProduct.ProductVersion, "V3.9");
  struct Row {
    const char* what;
    std::function<void(DisketteReader&)> arrange;
    std::deque<int> answers;
    std::string ending;
    size_t prompts;
  } rows[] = {
      {"cancel", [](DisketteReader& t) { t.WriteVolume(1, Sequence(10)); }, {inst::kIdCancel},
       "Installation terminated.", 1},
      {"missing until cancel", [](DisketteReader&) {}, {inst::kIdOk, inst::kIdOk, inst::kIdCancel},
       "Installation terminated.", 3},
      {"shorter than its header copy",
       [](DisketteReader& t) {
         Bytes header = fixture::HeaderBytes(t.distribution.header);
         header.pop_back();
         t.dir.Write("setup.001", header);
       },
       {}, "Corrupted installation file(s) (err=7).\n\nInstallation terminated.", 1},
      {"volume 2 inserted for 1",
       [](DisketteReader& t) { t.dir.Write("setup.001", fixture::Volume(t.distribution.header, 2, Sequence(10))); },
       {}, "Corrupted file(s) (err=8).\n\nInstallation terminated.", 1},
      {"another product",
       [&](DisketteReader& t) { t.dir.Write("setup.001", fixture::Volume(otherProduct, 1, Sequence(10))); },
       {}, "Corrupted installation file(s) or diskette has wrong software product (err=9).\n\nInstallation terminated.",
       1},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    // The removal clears a setup.001 left by an earlier row, so each arrange step starts from an
    // empty drive.
    std::filesystem::remove(dir / "setup.001");
    fake.shown.clear();
    row.arrange(*this);
    fake.answers = row.answers;
    Bytes out;
    EXPECT_EQ(ReadEnding(out, 5), row.ending);
    EXPECT_EQ(Prompts().size(), row.prompts);
  }
}

// The volume copies are compared with the header's bytes as they were read:
// bytes that the decoded fields do not keep (reserved areas, bytes after a
// text's terminator) are part of the comparison, and of a match.
TEST_F(DisketteReader, VolumesMatchTheHeaderBytesAsRead) {
  Bytes odd = fixture::HeaderBytes(distribution.header);
  odd[900] = 0x5A;                                                // in the zero reserved area
  odd[inst::header_offset::kProductName + 40] = 'x';              // after the name's terminator
  odd[inst::header_offset::kJavaRuntimeText + 63] = 0x01;         // last byte of an empty text
  // The header CRC is recomputed over the altered bytes and stored low byte first, so each copy
  // passes its own check and only the comparison with HeaderBytes can refuse it.
  auto seal = [](Bytes& header) {
    const uint16_t crc = inst::ComputeHeaderCrc(header.data());
    header[inst::header_offset::kHeaderCrc] = static_cast<uint8_t>(crc);
    header[inst::header_offset::kHeaderCrc + 1] = static_cast<uint8_t>(crc >> 8);
  };
  seal(odd);
  // What start-up keeps of it.
  inst::DecodeHeader(odd.data(), &inst::g_install.Header);
  std::copy(odd.begin(), odd.end(), inst::g_install.HeaderBytes);
  auto volume = [&](int32_t number, const Bytes& piece, const Bytes& header) {
    Bytes bytes = header;
    fixture::PutU32(bytes, inst::header_offset::kVolumeNumber, static_cast<uint32_t>(number));
    // The copies carry extras 0x1001 and 0x1002, and the set still reads, so neither the extra
    // field nor the volume number is part of the match.
    fixture::PutU32(bytes, inst::header_offset::kVolumeExtra, 0x1000u + static_cast<uint32_t>(number));
    seal(bytes);
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
  };
  const Bytes payload = Sequence(40);
  dir.Write("setup.001", volume(1, Bytes(payload.begin(), payload.begin() + 20), odd));
  dir.Write("setup.002", volume(2, Bytes(payload.begin() + 20, payload.end()), odd));
  Bytes out;
  EXPECT_EQ(ReadEnding(out, 40), "");
  EXPECT_EQ(out, payload);
  EXPECT_EQ(inst::VolumeCounter(), 2);

  // One such byte different on a later volume: another distribution.
  TearDown();
  SetUp();
  inst::DecodeHeader(odd.data(), &inst::g_install.Header);
  std::copy(odd.begin(), odd.end(), inst::g_install.HeaderBytes);
  Bytes other = odd;
  // Only the reserved byte differs, which no decoded field holds, yet volume 2 is refused with
  // err=9.
  other[900] = 0x5B;
  dir.Write("setup.001", volume(1, Bytes(payload.begin(), payload.begin() + 20), odd));
  dir.Write("setup.002", volume(2, Bytes(payload.begin() + 20, payload.end()), other));
  EXPECT_EQ(ReadEnding(out, 40),
            "Corrupted installation file(s) or diskette has wrong software product (err=9).\n\nInstallation terminated.");
}

TEST_F(DisketteReader, WrongVolumeLaterInTheSet) {
  const Bytes payload = Sequence(40);
  WriteVolume(1, Bytes(payload.begin(), payload.begin() + 20));
  WriteVolume(2, Bytes(payload.begin() + 20, payload.end()));
  // The file named setup.002 holds a copy numbered 3. Volume 1 reads, then the prompt for 2 is
  // answered with it and refused with err=8.
  dir.Write("setup.002", fixture::Volume(distribution.header, 3, Bytes(payload.begin() + 20, payload.end())));
  Bytes out;
  EXPECT_EQ(ReadEnding(out, 40), "Corrupted file(s) (err=8).\n\nInstallation terminated.");
  EXPECT_EQ(Prompts().back(), "Please insert diskette 2 in drive A:");
}

// With a backslash as the drive, the name \:\setup.001 never opens, so each OK brings the same
// prompt again until the third answer cancels.
TEST_F(DisketteReader, NetworkStartNeverOpensAVolume) {
  WriteVolume(1, Sequence(10));
  inst::g_install.SourceDrive = '\\';
  fake.answers = {inst::kIdOk, inst::kIdOk, inst::kIdCancel};
  Bytes out;
  EXPECT_EQ(ReadEnding(out, 5), "Installation terminated.");
  EXPECT_EQ(Prompts(), (std::vector<std::string>(3, "Please insert diskette 1 in drive \\:")));
}

// One byte per volume makes 1000 opens, and the last name takes four digits: setup.1000.
TEST_F(DisketteReader, VolumeOneThousandIsSetupDot1000) {
  const Bytes payload = Sequence(1000);
  for (int32_t n = 1; n <= 1000; ++n) {
    WriteVolume(n, Bytes(1, payload[static_cast<size_t>(n - 1)]));
  }
  Bytes out;
  EXPECT_EQ(ReadEnding(out, 1000), "");
  EXPECT_EQ(out, payload);
  EXPECT_EQ(inst::VolumeCounter(), 1000);
  EXPECT_TRUE(std::filesystem::exists(dir / "setup.1000"));
  EXPECT_EQ(Prompts().back(), "Please insert diskette 1000 in drive A:");
}

}  // namespace
