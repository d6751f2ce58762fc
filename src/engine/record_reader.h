// The payload read entry by entry, with the checks that need no decoding:
// shared by the check of the whole distribution at start-up and by the
// extraction, so both refuse the same damage with the same report.
#pragma once

#include <cstdint>

#include "format/entry.h"

namespace inst {

// "Corrupted installation file(s) (err=6).": a record that is unusable.
extern const char kCorruptedRecord[];

// Reads and checks one record from the payload (ReadPayload). Everything
// that makes the record unusable -- a damaged checksum, a name that is not a
// plain relative path, a folder index outside the tables, stored or delete
// contents whose two sizes differ -- is refused here, fatally, before any
// content is read or anything is written. crcTable: a MakeCrc16Table table.
void ReadEntryRecord(const uint8_t* crcTable, EntryRecord* entry);

}  // namespace inst
