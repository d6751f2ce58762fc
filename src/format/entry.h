// The entry record: one per file of the payload, followed at once by the
// entry's PackedSize content bytes; the next record follows those. This header
// is the one home of the record's layout: the installer decodes with it and
// the distribution builder encodes with it. Little-endian throughout.
//
//   offset size field
//        0    4 RecordLength   u32, whole record incl. this field, 41..300
//        4    2 RecordCrc      swapped CRC-16 of RecordLength bytes, this field 0
//        6    2 ContentCrc     swapped CRC-16 of the UnpackedSize bytes (0 if empty)
//        8    2 PackedCrc      swapped CRC-16 of the PackedSize payload bytes
//       10    2 reserved       zero
//       12    4 UnpackedSize   u32, size of the file to write
//       16    4 PackedSize     u32, payload bytes after the record
//       20    4 Method         0 stored, 2 delete, 1 (and anything else) LZH -lh5-
//       24    4 FolderIndex    u32, 0..15: destination folder and component
//       28    4 reserved       not interpreted
//       32    4 FileTime       u32 seconds since 1970-01-01 UTC; 0 = time of writing
//       36    2 FileMode       C stat mode word; only owner-write 0x80 is used
//       38    .. EntryName     relative path with backslashes, zero-terminated
//                              inside the record, zero bytes to RecordLength
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

constexpr uint32_t kMinRecordLength = 41;
constexpr uint32_t kMaxRecordLength = 300;
constexpr size_t kEntryFixedSize = 38;  // bytes before EntryName
// The terminator lies inside the record, so a name has at most 261 characters.
constexpr size_t kMaxEntryNameLength = kMaxRecordLength - kEntryFixedSize - 1;
// Zero bytes a distribution writes after the name's terminator (fewer when the
// record would otherwise pass kMaxRecordLength).
constexpr size_t kEntryNamePadding = 7;
constexpr uint32_t kEntryFolderCount = 16;  // FolderIndex 0..15

namespace entry_offset {
constexpr size_t kRecordLength = 0;
constexpr size_t kRecordCrc = 4;
constexpr size_t kContentCrc = 6;
constexpr size_t kPackedCrc = 8;
constexpr size_t kReserved10 = 10;
constexpr size_t kUnpackedSize = 12;
constexpr size_t kPackedSize = 16;
constexpr size_t kMethod = 20;
constexpr size_t kFolderIndex = 24;
constexpr size_t kReserved28 = 28;
constexpr size_t kFileTime = 32;
constexpr size_t kFileMode = 36;
constexpr size_t kEntryName = 38;
}  // namespace entry_offset

// Method values. Every value other than stored and delete means packed.
enum : uint32_t {
  kMethodStored = 0,
  kMethodPacked = 1,
  kMethodDelete = 2,
};

constexpr uint16_t kModeOwnerWrite = 0x80;     // clear: the file is left read-only
constexpr uint16_t kModeRegularFile = 0x81B6;  // regular file, read and write for all

// A record's fields, decoded. EntryName is always terminated.
struct EntryRecord {
  uint32_t RecordLength;
  uint16_t RecordCrc;
  uint16_t ContentCrc;
  uint16_t PackedCrc;
  uint16_t Reserved10;
  uint32_t UnpackedSize;
  uint32_t PackedSize;
  uint32_t Method;
  uint32_t FolderIndex;
  uint32_t Reserved28;
  uint32_t FileTime;
  uint16_t FileMode;
  char EntryName[kMaxEntryNameLength + 1];
};

inline bool IsValidRecordLength(uint32_t length) {
  return length >= kMinRecordLength && length <= kMaxRecordLength;
}

// The little-endian u32 at the start of a record (4 bytes).
uint32_t PeekRecordLength(const uint8_t* bytes);

// The swapped CRC-16 of a record's length bytes, its RecordCrc field taken as
// 0. table: a MakeCrc16Table table; length must be at least kEntryFixedSize.
uint16_t ComputeRecordCrc(const uint8_t* table, const uint8_t* record, size_t length);

enum class EntryDecodeResult {
  kOk,
  kBadLength,     // length outside 41..300, or not the record's RecordLength
  kNoTerminator,  // EntryName has no zero byte inside the record
};

// Decodes the length bytes of one record. Checks only what decoding needs
// (the length and the name's terminator); the record checksum, FolderIndex,
// the sizes and the name's safety are the reader's business.
EntryDecodeResult DecodeEntryRecord(const uint8_t* record, size_t length, EntryRecord* entry);

// Writes entry as a record into out (capacity bytes) with a freshly computed
// RecordCrc, and returns the record's length; 0 when it cannot be written.
// RecordLength 0 chooses the usual length: the name, its terminator and
// kEntryNamePadding zero bytes (fewer near the limit). A non-zero
// RecordLength is used as given; it must lie in 41..300 and hold the name and
// its terminator. RecordCrc of entry is ignored.
size_t EncodeEntryRecord(const EntryRecord& entry, uint8_t* out, size_t capacity);

// Recomputes and stores RecordCrc over the first length bytes of a record
// (for tools and tests that edit an encoded record).
void SealEntryRecord(uint8_t* record, size_t length);

}  // namespace inst
