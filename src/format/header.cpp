/*
 * Encodes, decodes and locates the 1028-byte distribution header. FindDistribution scans each
 * 1024-byte step past 0 for the signature, checks the header CRC, then decodes; EncodeHeader
 * zero-fills, writes signature and fields, and stores the CRC last. The real signature exists only
 * in buffers filled by MakeDistributionSignature, so the scanner and the encoder both use it while
 * the image holds the altered copy.
 */
#include "format/header.h"

#include <cstdlib>
#include <cstring>

#include "format/crc16.h"
#include "format/little_endian.h"
#include "platform/platform.h"
#include "text/text.h"

namespace inst {

namespace {

// The signature as the program keeps it: identical to the real one except
// that the character at kAlteredIndex is one code lower. The real signature is
// made only at run time, in a working copy, so no image holds it.
constexpr size_t kAlteredIndex = 40;
// Exactly kSignatureSize characters plus the literal's terminator; the character at kAlteredIndex
// must stay one code below the real one.
const char kStoredSignature[kSignatureSize + 1] =
    "ZAMO(R)....SOFTWARE.....DISTRIBUTION"
    "724864267356379018550382663569462114477706487761347575"
    "634754849692918923697525793753364606635860047757191639"
    "337758872578893973475063969447868207111293423143343558"
    "665013249770345071418384047770177906717411680875745810";
static_assert(sizeof kStoredSignature == kSignatureSize + 1, "36 letters and 216 digits");

// The last byte is forced to zero after the copy, so a field with no zero in its 64 bytes keeps 63
// characters.
void GetText(const uint8_t* p, char (&text)[kHeaderTextSize]) {
  std::memcpy(text, p, kHeaderTextSize);
  text[kHeaderTextSize - 1] = '\0';
}
// At most 63 bytes are copied; the caller's zero-fill supplies the terminator and padding.
void PutText(uint8_t* p, const char (&text)[kHeaderTextSize]) {
  size_t length = BoundedLength(text, kHeaderTextSize - 1);
  std::memcpy(p, text, length);  // the rest stays zero
}

}  // namespace

void MakeDistributionSignature(uint8_t out[kSignatureSize]) {
  std::memcpy(out, kStoredSignature, kSignatureSize);
  // Through a volatile access, so the compiler cannot fold the real signature
  // into a constant of the image.
  volatile uint8_t* altered = out + kAlteredIndex;
  *altered = uint8_t(*altered + 1);
}

namespace {

// The header's checksum is taken with its own field read as zero.
uint16_t HeaderCrcWith(const uint8_t* table, const uint8_t bytes[kHeaderSize]) {
  // Bytes 0..415, two zeros for the field at 416, then the 610 bytes from 418 to 1027.
  static const uint8_t kZeroField[2] = {0, 0};
  uint16_t crc = Crc16Update(table, 0, bytes, header_offset::kHeaderCrc);
  crc = Crc16Update(table, crc, kZeroField, 2);
  return Crc16Update(table, crc, bytes + header_offset::kHeaderCrc + 2,
                     kHeaderSize - header_offset::kHeaderCrc - 2);
}

}  // namespace

uint16_t ComputeHeaderCrc(const uint8_t bytes[kHeaderSize]) {
  uint8_t* table = MakeCrc16Table();
  uint16_t crc = HeaderCrcWith(table, bytes);  // 0xFFFF without a table
  std::free(table);
  return crc;
}

void DecodeHeader(const uint8_t bytes[kHeaderSize], DistributionHeader* header) {
  namespace o = header_offset;
  DistributionHeader& h = *header;
  h.Reserved252 = GetU32(bytes + o::kReserved252);
  h.FileCount = GetU32(bytes + o::kFileCount);
  h.TotalUnpackedSize = GetU32(bytes + o::kTotalUnpackedSize);
  h.TotalPackedSize = GetU32(bytes + o::kTotalPackedSize);
  h.TotalRecordSize = GetU32(bytes + o::kTotalRecordSize);
  h.Reserved272 = GetU32(bytes + o::kReserved272);
  // Read as signed, so 0xFFFFFFFF comes back as kSingleFileVolume (-1).
  h.VolumeNumber = int32_t(GetU32(bytes + o::kVolumeNumber));
  h.VolumeExtra = GetU32(bytes + o::kVolumeExtra);
  for (int i = 0; i < kHeaderFolderCount; ++i) {
    h.FolderFileCount[i] = GetU32(bytes + o::kFolderFileCount + 4 * i);
    h.FolderUnpackedSize[i] = GetU32(bytes + o::kFolderUnpackedSize + 4 * i);
  }
  h.Reserved412 = GetU32(bytes + o::kReserved412);
  h.HeaderCrc = GetU16(bytes + o::kHeaderCrc);
  GetText(bytes + o::kProductName, h.ProductName);
  GetText(bytes + o::kProductVersion, h.ProductVersion);
  GetText(bytes + o::kProductPlatform, h.ProductPlatform);
  GetText(bytes + o::kBoardFamily, h.BoardFamily);
  GetText(bytes + o::kJavaRuntimeText, h.JavaRuntimeText);
  h.BuildTime = GetU32(bytes + o::kBuildTime);
  h.DescriptionEntry = GetU32(bytes + o::kDescriptionEntry);
  for (int i = 0; i < 2; ++i) h.Reserved748[i] = GetU32(bytes + o::kReserved748 + 4 * i);
}

void EncodeHeader(const DistributionHeader& h, uint8_t bytes[kHeaderSize]) {
  namespace o = header_offset;
  // Clearing every byte first makes gaps between fields and the tails of text fields zero before
  // the checksum is taken.
  std::memset(bytes, 0, kHeaderSize);
  MakeDistributionSignature(bytes + o::kSignature);
  PutU32(bytes + o::kReserved252, h.Reserved252);
  PutU32(bytes + o::kFileCount, h.FileCount);
  PutU32(bytes + o::kTotalUnpackedSize, h.TotalUnpackedSize);
  PutU32(bytes + o::kTotalPackedSize, h.TotalPackedSize);
  PutU32(bytes + o::kTotalRecordSize, h.TotalRecordSize);
  PutU32(bytes + o::kReserved272, h.Reserved272);
  PutU32(bytes + o::kVolumeNumber, uint32_t(h.VolumeNumber));
  PutU32(bytes + o::kVolumeExtra, h.VolumeExtra);
  for (int i = 0; i < kHeaderFolderCount; ++i) {
    PutU32(bytes + o::kFolderFileCount + 4 * i, h.FolderFileCount[i]);
    PutU32(bytes + o::kFolderUnpackedSize + 4 * i, h.FolderUnpackedSize[i]);
  }
  PutU32(bytes + o::kReserved412, h.Reserved412);
  PutText(bytes + o::kProductName, h.ProductName);
  PutText(bytes + o::kProductVersion, h.ProductVersion);
  PutText(bytes + o::kProductPlatform, h.ProductPlatform);
  PutText(bytes + o::kBoardFamily, h.BoardFamily);
  PutText(bytes + o::kJavaRuntimeText, h.JavaRuntimeText);
  PutU32(bytes + o::kBuildTime, h.BuildTime);
  PutU32(bytes + o::kDescriptionEntry, h.DescriptionEntry);
  for (int i = 0; i < 2; ++i) PutU32(bytes + o::kReserved748 + 4 * i, h.Reserved748[i]);
  // The checksum must follow every other write; any byte changed after it would fail
  // FindDistribution's check.
  PutU16(bytes + o::kHeaderCrc, ComputeHeaderCrc(bytes));
}

LocateResult FindDistribution(PlatformFile* file, DistributionHeader* header, uint64_t* offset, uint8_t* asRead) {
  uint8_t signature[kSignatureSize];
  MakeDistributionSignature(signature);
  uint8_t bytes[kHeaderSize];
  // Offset 0 is never tested: the image itself starts there.
  uint64_t at = kHeaderAlignment;
  // Stops at the first aligned block whose first 252 bytes match; a failed seek or short read ends
  // the scan as kNotFound.
  for (;; at += kHeaderAlignment) {
    if (!Sys().Seek(file, at)) return LocateResult::kNotFound;
    if (Sys().Read(file, bytes, kHeaderSize) < kHeaderSize) return LocateResult::kNotFound;
    if (std::memcmp(bytes, signature, kSignatureSize) == 0) break;
  }
  uint8_t* table = MakeCrc16Table();
  if (!table) return LocateResult::kNoMemory;
  uint16_t crc = HeaderCrcWith(table, bytes);
  std::free(table);
  // Only that first match is checked: a bad CRC gives kCorrupted rather than resuming the scan.
  // Nothing more is read, so the file stands right after the header.
  if (crc != GetU16(bytes + header_offset::kHeaderCrc)) return LocateResult::kCorrupted;
  DecodeHeader(bytes, header);
  if (asRead) std::memcpy(asRead, bytes, kHeaderSize);
  if (offset) *offset = at;
  return LocateResult::kFound;
}

const char* LocateFailureText(LocateResult result) {
  switch (result) {
    case LocateResult::kFound: return nullptr;
    case LocateResult::kNotFound: return "Can't find attachments (3).";
    case LocateResult::kNoMemory: return "Insufficient memory (2).";
    case LocateResult::kCorrupted: return "Attachments corrupted (3).";
  }
  return nullptr;
}

}  // namespace inst
