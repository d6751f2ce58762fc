// Reading the product description's entry: entry 0 of the payload when the
// header's DescriptionEntry says so, read before anything else, so that the
// extraction that follows handles FileCount - 1 entries.
#pragma once

#include <cstdint>

#include "format/entry.h"

namespace inst {

enum class DescriptionEntryResult {
  kOk,
  kNoMemory,
  kCutShort,      // the payload ends inside the record or its contents
  kBadRecord,     // record checksum, length, name or method not those of a description
  kBadContents,   // packed or content checksum, or the contents do not decode
};

// Reads one entry through ReadPayload and checks it as the description's:
// FolderIndex kDescriptionFolderIndex, name kDescriptionEntryName, stored or
// packed, at most kMaxProductFormLength bytes unpacked, every checksum
// right. On kOk *form is a new heap block of entry->UnpackedSize bytes (the
// caller frees it). Reports nothing; the caller words the fault.
DescriptionEntryResult ReadDescriptionEntry(EntryRecord* entry, uint8_t** form);

}  // namespace inst
