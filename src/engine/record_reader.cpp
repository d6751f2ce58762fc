/*
 * Reads one entry record from the payload and ends the installation with a report on any damage
 * that needs no decoding of contents to see: a short read, an invalid length, a checksum mismatch,
 * a record that does not decode, a folder index outside the tables, an unsafe name, or stored or
 * delete contents whose two sizes differ.
 */
#include "engine/record_reader.h"

#include "engine/payload_reader.h"
#include "core/reports.h"
#include "format/safe_name.h"

namespace inst {

const char kCorruptedRecord[] = "Corrupted installation file(s) (err=6).";

void ReadEntryRecord(const uint8_t* crcTable, EntryRecord* entry) {
  uint8_t record[kMaxRecordLength];
  if (ReadPayload(record, 4) != 4) FatalError("Corrupted installation file(s) (err=1).");
  const uint32_t length = PeekRecordLength(record);
  if (!IsValidRecordLength(length)) FatalError("Corrupted installation file(s) (err=1).");
  // The four bytes already read count toward length, so only length - 4 bytes remain to be read.
  if (ReadPayload(record + 4, length - 4) != length - 4) FatalError("Corrupted installation file(s) (err=2).");
  // The stored checksum is two bytes at kRecordCrc, low byte first.
  const uint16_t stored = static_cast<uint16_t>(record[entry_offset::kRecordCrc] |
                                                (record[entry_offset::kRecordCrc + 1] << 8));
  if (ComputeRecordCrc(crcTable, record, length) != stored) FatalError(kCorruptedRecord);
  if (DecodeEntryRecord(record, length, entry) != EntryDecodeResult::kOk) FatalError(kCorruptedRecord);
  if (entry->FolderIndex >= kEntryFolderCount) FatalError(kCorruptedRecord);
  if (!IsSafeRelativePath(entry->EntryName)) FatalError(kCorruptedRecord);
  if ((entry->Method == kMethodStored || entry->Method == kMethodDelete) &&
      entry->PackedSize != entry->UnpackedSize) {
    FatalError(kCorruptedRecord);
  }
}

}  // namespace inst
