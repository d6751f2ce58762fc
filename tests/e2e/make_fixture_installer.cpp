// Makes the small installers that the end-to-end tests start under Wine: the
// stub with nothing attached, or with a header-only distribution (no entries)
// at the first multiple of 1024 at or after the stub's end, optionally with
// one header byte changed after the checksum was computed.
//
//   make_fixture_installer STUB OUT [--nothing] [--damage-byte OFFSET]
//                                   [--build-time SECONDS]
//
// OFFSET counts from the start of the header and must lie outside the
// signature (252..1027), so the damaged header is still found but fails its
// checksum. The product texts are those of the KESTO sample distribution.
//
//   make_fixture_installer INSTALLER OUT --damage-stored-entry
//
// copies a whole installer with one content byte of its last stored entry
// (never the first entry) changed, and that entry's PackedCrc and RecordCrc
// made to match again: the installer's start-up check passes, and only the
// entry's ContentCrc tells of the damage, once the extraction reaches it.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "format/crc16.h"
#include "format/entry.h"
#include "format/header.h"
#include "platform/platform.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_fixture_installer: %s\n", message.c_str());
  return 1;
}

bool ParseUnsigned(const char* text, unsigned long long* out) {
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-') return false;
  *out = value;
  return true;
}

void SetText(char (&field)[inst::kHeaderTextSize], const char* text) {
  std::memset(field, 0, sizeof field);
  std::strncpy(field, text, sizeof field - 1);
}

uint32_t GetU32(const uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The --damage-stored-entry mode (see the top).
int DamageStoredEntry(const char* inPath, const char* outPath) {
  inst::PlatformFile* file = inst::Sys().OpenRead(inPath);
  if (file == nullptr) return Fail(std::string(inPath) + ": cannot open");
  inst::DistributionHeader header{};
  uint64_t headerAt = 0;
  const inst::LocateResult located = inst::FindDistribution(file, &header, &headerAt);
  inst::Sys().Close(file);
  if (located != inst::LocateResult::kFound) return Fail(std::string(inPath) + ": no sound distribution");
  if (header.VolumeNumber != inst::kSingleFileVolume) return Fail("a diskette set has no payload in the file");

  std::ifstream in(inPath, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = headerAt + inst::kHeaderSize;
  size_t chosen = 0;  // offset of the chosen record; 0: none yet
  uint32_t chosenIndex = 0;
  for (uint32_t k = 0; k < header.FileCount; ++k) {
    if (at + inst::kEntryFixedSize > image.size()) return Fail("the payload ends inside a record");
    const uint8_t* record = image.data() + at;
    const uint32_t length = GetU32(record + inst::entry_offset::kRecordLength);
    const uint32_t packed = GetU32(record + inst::entry_offset::kPackedSize);
    if (k > 0 && packed > 0 && GetU32(record + inst::entry_offset::kMethod) == inst::kMethodStored) {
      chosen = at;
      chosenIndex = k;
    }
    at += length + packed;
  }
  if (chosen == 0) return Fail("no stored entry after the first");

  uint8_t* record = image.data() + chosen;
  const uint32_t length = GetU32(record + inst::entry_offset::kRecordLength);
  const uint32_t packed = GetU32(record + inst::entry_offset::kPackedSize);
  uint8_t* contents = record + length;
  contents[packed / 2] ^= 0xFF;
  uint8_t* table = inst::MakeCrc16Table();
  const uint16_t crc = inst::Crc16Update(table, 0, contents, packed);
  std::free(table);
  record[inst::entry_offset::kPackedCrc] = static_cast<uint8_t>(crc);
  record[inst::entry_offset::kPackedCrc + 1] = static_cast<uint8_t>(crc >> 8);
  inst::SealEntryRecord(record, length);

  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) return Fail(std::string(outPath) + ": cannot write");
  std::printf("damaged entry %u: %s\n", chosenIndex, reinterpret_cast<const char*>(record + inst::entry_offset::kEntryName));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  inst::SetPlatform(inst::PosixPlatform());  // the checksum table comes from the platform's heap
  if (argc < 3) {
    return Fail("usage: make_fixture_installer STUB OUT [--nothing] [--damage-byte OFFSET]"
                " [--build-time SECONDS]\n       make_fixture_installer INSTALLER OUT --damage-stored-entry");
  }
  const char* stubPath = argv[1];
  const char* outPath = argv[2];
  if (argc == 4 && std::strcmp(argv[3], "--damage-stored-entry") == 0) return DamageStoredEntry(stubPath, outPath);
  bool nothing = false;
  bool damage = false;
  unsigned long long damageOffset = 0;
  unsigned long long buildTime = 1683223344;  // 2023-05-04 18:02:24 UTC
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--nothing") {
      nothing = true;
    } else if (option == "--damage-byte" && i + 1 < argc) {
      if (!ParseUnsigned(argv[++i], &damageOffset) || damageOffset < inst::kSignatureSize ||
          damageOffset >= inst::kHeaderSize) {
        return Fail("--damage-byte wants an offset from 252 to 1027");
      }
      damage = true;
    } else if (option == "--build-time" && i + 1 < argc) {
      if (!ParseUnsigned(argv[++i], &buildTime) || buildTime > UINT32_MAX) {
        return Fail("--build-time wants seconds that fit 32 bits");
      }
    } else {
      return Fail("unknown option " + option);
    }
  }

  std::ifstream in(stubPath, std::ios::binary);
  if (!in) return Fail(std::string(stubPath) + ": cannot open");
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (image.empty()) return Fail(std::string(stubPath) + ": empty file");

  if (!nothing) {
    const size_t offset =
        (image.size() + inst::kHeaderAlignment - 1) / inst::kHeaderAlignment * inst::kHeaderAlignment;
    image.resize(offset, 0);

    inst::DistributionHeader header{};
    header.Reserved272 = 0xFFFFFFFFu;
    header.VolumeNumber = inst::kSingleFileVolume;
    SetText(header.ProductName, "KESTO");
    SetText(header.ProductVersion, "V3.8");
    SetText(header.ProductPlatform, "for Windows NT/2000/XP/Vista/7/8/10 (32-Bit)");
    SetText(header.BoardFamily, "SORVI(R)");
    header.BuildTime = static_cast<uint32_t>(buildTime);

    uint8_t bytes[inst::kHeaderSize];
    inst::EncodeHeader(header, bytes);
    if (damage) bytes[damageOffset] ^= 0x01;  // after the checksum: the header no longer matches it
    image.insert(image.end(), bytes, bytes + sizeof bytes);
    std::printf("header at %zu%s\n", offset, damage ? " (damaged)" : "");
  }

  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) return Fail(std::string(outPath) + ": cannot write");
  return 0;
}
