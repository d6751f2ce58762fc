// The distribution header: 1028 bytes at a 1024-byte boundary (never 0) of the
// installer's file, beginning with the 252-byte signature. Little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

struct PlatformFile;

constexpr size_t kSignatureSize = 252;
constexpr size_t kSignatureTextSize = 36;  // "ZAMO(R)....SOFTWARE.....DISTRIBUTION"
constexpr size_t kHeaderSize = 1028;
constexpr uint64_t kHeaderAlignment = 1024;
constexpr size_t kHeaderTextSize = 64;  // zero-padded text fields, at most 63 characters
constexpr int kHeaderFolderCount = 16;
constexpr int32_t kSingleFileVolume = -1;  // VolumeNumber: payload follows in this file

// Byte offsets of the header fields.
namespace header_offset {
constexpr size_t kSignature = 0;
constexpr size_t kReserved252 = 252;  // written 0
constexpr size_t kFileCount = 256;
constexpr size_t kTotalUnpackedSize = 260;
constexpr size_t kTotalPackedSize = 264;
constexpr size_t kTotalRecordSize = 268;
constexpr size_t kReserved272 = 272;  // written 0xFFFFFFFF
constexpr size_t kVolumeNumber = 276;
constexpr size_t kVolumeExtra = 280;
constexpr size_t kFolderFileCount = 284;     // 16 x u32
constexpr size_t kFolderUnpackedSize = 348;  // 16 x u32
constexpr size_t kReserved412 = 412;
constexpr size_t kHeaderCrc = 416;  // u16
constexpr size_t kProductName = 418;
constexpr size_t kProductVersion = 482;
constexpr size_t kProductPlatform = 546;
constexpr size_t kBoardFamily = 610;
constexpr size_t kJavaRuntimeText = 674;
constexpr size_t kBuildTime = 740;
constexpr size_t kDescriptionEntry = 744;
constexpr size_t kReserved748 = 748;  // 2 x u32
}  // namespace header_offset

// The header's fields, decoded. Texts are always terminated: a field whose 64
// bytes hold no zero keeps its first 63 characters.
struct DistributionHeader {
  uint32_t Reserved252;
  uint32_t FileCount;
  uint32_t TotalUnpackedSize;
  uint32_t TotalPackedSize;
  uint32_t TotalRecordSize;
  uint32_t Reserved272;
  int32_t VolumeNumber;
  uint32_t VolumeExtra;
  uint32_t FolderFileCount[kHeaderFolderCount];
  uint32_t FolderUnpackedSize[kHeaderFolderCount];
  uint32_t Reserved412;
  uint16_t HeaderCrc;  // swapped CRC-16 of the 1028 bytes with this field zero
  char ProductName[kHeaderTextSize];
  char ProductVersion[kHeaderTextSize];
  char ProductPlatform[kHeaderTextSize];
  char BoardFamily[kHeaderTextSize];
  char JavaRuntimeText[kHeaderTextSize];
  uint32_t BuildTime;  // seconds since 1970-01-01 UTC; 0 = unknown
  // 1: entry 0 of the payload is the product description (format/product_form.h);
  // 0: there is none (every distribution made before it existed). Installers
  // that predate it never read this field: they meet entry 0 while extracting
  // and refuse it, before anything is written.
  uint32_t DescriptionEntry;
  uint32_t Reserved748[2];
};

constexpr uint32_t kNoDescriptionEntry = 0;
constexpr uint32_t kDescriptionInEntry0 = 1;

// The exact signature as it must stand in a distribution. The program keeps
// only a copy altered in one character, so its own image never matches.
void MakeDistributionSignature(uint8_t out[kSignatureSize]);

void DecodeHeader(const uint8_t bytes[kHeaderSize], DistributionHeader* header);
// Writes signature, fields and a freshly computed HeaderCrc.
void EncodeHeader(const DistributionHeader& header, uint8_t bytes[kHeaderSize]);
// The swapped CRC-16 of the 1028 bytes with the HeaderCrc field taken as 0.
uint16_t ComputeHeaderCrc(const uint8_t bytes[kHeaderSize]);

enum class LocateResult {
  kFound,
  kNotFound,   // "Can't find attachments (3)."
  kNoMemory,   // "Insufficient memory (2)."
  kCorrupted,  // "Attachments corrupted (3)."
};

// Finds the signature at 1024, 2048, ... and verifies the header's checksum.
// On kFound, *header is filled, *offset (if given) is the header's position,
// asRead (if given, kHeaderSize bytes) receives the header's bytes exactly as
// they stand in the file, and the file stands right after the header.
// Reports nothing.
LocateResult FindDistribution(PlatformFile* file, DistributionHeader* header, uint64_t* offset,
                              uint8_t* asRead = nullptr);
// The installer's own wording of a failure (null for kFound).
const char* LocateFailureText(LocateResult result);

}  // namespace inst
