/*
 * Decodes and encodes the fixed-layout entry record. Decoding checks only the length and the
 * name's terminator before copying fields; encoding zero-fills the record, writes fields and name,
 * then seals RecordCrc last. The record CRC is fed in three pieces with the CRC field replaced by
 * two zeros, so one routine both verifies and seals.
 */
#include "format/entry.h"

#include <cstdlib>
#include <cstring>

#include "format/crc16.h"
#include "format/little_endian.h"
#include "text/text.h"

namespace inst {

uint32_t PeekRecordLength(const uint8_t* bytes) { return GetU32(bytes + entry_offset::kRecordLength); }

// Bytes 0..3, then two zeros in place of the stored CRC, then bytes 6 to the end; since pieces
// equal whole, this is the CRC of the record with that field cleared.
uint16_t ComputeRecordCrc(const uint8_t* table, const uint8_t* record, size_t length) {
  const size_t crcAt = entry_offset::kRecordCrc;
  const uint8_t zero[2] = {0, 0};
  uint16_t crc = Crc16Update(table, 0, record, crcAt);
  crc = Crc16Update(table, crc, zero, 2);
  return Crc16Update(table, crc, record + crcAt + 2, length - crcAt - 2);
}

EntryDecodeResult DecodeEntryRecord(const uint8_t* record, size_t length, EntryRecord* entry) {
  // The length is tested before PeekRecordLength, so the four length bytes are only read once at
  // least 41 bytes are known to exist.
  if (length < kEntryFixedSize || !IsValidRecordLength(static_cast<uint32_t>(length)) ||
      PeekRecordLength(record) != length) {
    return EntryDecodeResult::kBadLength;
  }
  // The search stops at the record's end: with length at most 300, at most 262 bytes are scanned,
  // so nameLength is at most 261 and fits EntryName.
  const size_t nameBytes = length - entry_offset::kEntryName;
  const void* terminator = std::memchr(record + entry_offset::kEntryName, 0, nameBytes);
  if (terminator == nullptr) return EntryDecodeResult::kNoTerminator;

  entry->RecordLength = GetU32(record + entry_offset::kRecordLength);
  entry->RecordCrc = GetU16(record + entry_offset::kRecordCrc);
  entry->ContentCrc = GetU16(record + entry_offset::kContentCrc);
  entry->PackedCrc = GetU16(record + entry_offset::kPackedCrc);
  entry->Reserved10 = GetU16(record + entry_offset::kReserved10);
  entry->UnpackedSize = GetU32(record + entry_offset::kUnpackedSize);
  entry->PackedSize = GetU32(record + entry_offset::kPackedSize);
  entry->Method = GetU32(record + entry_offset::kMethod);
  entry->FolderIndex = GetU32(record + entry_offset::kFolderIndex);
  entry->Reserved28 = GetU32(record + entry_offset::kReserved28);
  entry->FileTime = GetU32(record + entry_offset::kFileTime);
  entry->FileMode = GetU16(record + entry_offset::kFileMode);
  const size_t nameLength =
      static_cast<size_t>(static_cast<const uint8_t*>(terminator) - (record + entry_offset::kEntryName));
  std::memcpy(entry->EntryName, record + entry_offset::kEntryName, nameLength);
  entry->EntryName[nameLength] = '\0';
  return EntryDecodeResult::kOk;
}

size_t EncodeEntryRecord(const EntryRecord& entry, uint8_t* out, size_t capacity) {
  const size_t nameLength = BoundedLength(entry.EntryName, sizeof entry.EntryName);
  if (nameLength > kMaxEntryNameLength) return 0;
  const size_t needed = kEntryFixedSize + nameLength + 1;
  size_t length = entry.RecordLength;
  // Fixed part, name, terminator and 7 padding zeros, clamped to 300; e.g. a 10-character name
  // gives 38 + 11 + 7 = 56, a 260-character name 306, cut to 300.
  if (length == 0) {
    length = needed + kEntryNamePadding;
    if (length > kMaxRecordLength) length = kMaxRecordLength;
    if (length < kMinRecordLength) length = kMinRecordLength;
  }
  if (!IsValidRecordLength(static_cast<uint32_t>(length)) || length < needed || length > capacity) return 0;

  // Zero-filling first leaves reserved gaps, the RecordCrc slot, the name's terminator and the
  // padding all zero.
  std::memset(out, 0, length);
  PutU32(out + entry_offset::kRecordLength, static_cast<uint32_t>(length));
  PutU16(out + entry_offset::kContentCrc, entry.ContentCrc);
  PutU16(out + entry_offset::kPackedCrc, entry.PackedCrc);
  PutU16(out + entry_offset::kReserved10, entry.Reserved10);
  PutU32(out + entry_offset::kUnpackedSize, entry.UnpackedSize);
  PutU32(out + entry_offset::kPackedSize, entry.PackedSize);
  PutU32(out + entry_offset::kMethod, entry.Method);
  PutU32(out + entry_offset::kFolderIndex, entry.FolderIndex);
  PutU32(out + entry_offset::kReserved28, entry.Reserved28);
  PutU32(out + entry_offset::kFileTime, entry.FileTime);
  PutU16(out + entry_offset::kFileMode, entry.FileMode);
  std::memcpy(out + entry_offset::kEntryName, entry.EntryName, nameLength);
  SealEntryRecord(out, length);
  return length;
}

void SealEntryRecord(uint8_t* record, size_t length) {
  uint8_t* table = MakeCrc16Table();
  PutU16(record + entry_offset::kRecordCrc, ComputeRecordCrc(table, record, length));
  std::free(table);
}

}  // namespace inst
