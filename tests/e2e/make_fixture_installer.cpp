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
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
  inst::SetPlatform(inst::PosixPlatform());  // the checksum table comes from the platform's heap
  if (argc < 3) {
    return Fail("usage: make_fixture_installer STUB OUT [--nothing] [--damage-byte OFFSET]"
                " [--build-time SECONDS]");
  }
  const char* stubPath = argv[1];
  const char* outPath = argv[2];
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
