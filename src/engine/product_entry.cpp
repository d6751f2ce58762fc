/*
 * Reads the description entry straight from the payload stream: four bytes that give the record's
 * length, the rest of the record, then its packed contents. Each stage is checked before the next
 * is read: record checksum and description rules, packed checksum, decoding, then content
 * checksum. Any failure returns early, and Held frees every buffer on the way out. Only on success
 * does the unpacked buffer pass to the caller.
 */
#include "engine/product_entry.h"

#include <cstdlib>
#include <cstring>

#include "format/crc16.h"
#include "format/lzh_decoder.h"
#include "engine/payload_reader.h"
#include "format/product_form.h"
#include "platform/platform.h"

namespace inst {

namespace {

constexpr uint32_t kWindow = 8192;  // a full call must deliver exactly the decoder's window

// Frees what the read holds, whatever way it ends.
struct Held {
  uint8_t* table = nullptr;
  uint8_t* packed = nullptr;
  uint8_t* unpacked = nullptr;
  LzhDecoder* decoder = nullptr;
  ~Held() {
    std::free(table);
    std::free(packed);
    std::free(unpacked);
    DestroyDecoder(&decoder);
  }
};

bool Decode(Held* held, uint32_t packedSize, uint32_t unpackedSize) {
  if (CreateDecoder(&held->decoder) < 0) return false;
  ByteRange input{held->packed, held->packed + packedSize, 0};
  for (uint32_t done = 0; done < unpackedSize;) {
    // Every call but the last gets a full window: 20000 bytes decode as 8192, 8192 and 3616.
    const uint32_t window = unpackedSize - done < kWindow ? unpackedSize - done : kWindow;
    ByteRange output{held->unpacked + done, held->unpacked + done + window, 0};
    if (DecodeChunk(held->decoder, &input, &output) != kLzhOk) return false;
    done += window;
  }
  return true;  // a stream cut short decodes from zero fill, which the content checksum catches
}

}  // namespace

DescriptionEntryResult ReadDescriptionEntry(EntryRecord* entry, uint8_t** form) {
  *form = nullptr;
  Held held;
  held.table = MakeCrc16Table();
  if (held.table == nullptr) return DescriptionEntryResult::kNoMemory;

  uint8_t record[kMaxRecordLength];
  if (ReadPayload(record, 4) != 4) return DescriptionEntryResult::kCutShort;
  const uint32_t length = PeekRecordLength(record);
  if (!IsValidRecordLength(length)) return DescriptionEntryResult::kBadRecord;
  if (ReadPayload(record + 4, length - 4) != length - 4) return DescriptionEntryResult::kCutShort;
  // The stored record checksum is two bytes, low byte first.
  const uint16_t stored = static_cast<uint16_t>(record[entry_offset::kRecordCrc] | record[entry_offset::kRecordCrc + 1] << 8);
  // The record's checksum is checked before it is decoded; a stored entry must have equal sizes
  // because it is copied as is.
  if (ComputeRecordCrc(held.table, record, length) != stored ||
      DecodeEntryRecord(record, length, entry) != EntryDecodeResult::kOk ||
      entry->FolderIndex != kDescriptionFolderIndex || std::strcmp(entry->EntryName, kDescriptionEntryName) != 0 ||
      (entry->Method != kMethodStored && entry->Method != kMethodPacked) ||
      entry->UnpackedSize > kMaxProductFormLength || entry->PackedSize > kMaxProductFormLength ||
      (entry->Method == kMethodStored && entry->PackedSize != entry->UnpackedSize)) {
    return DescriptionEntryResult::kBadRecord;
  }

  // One byte more than the size, so an empty description still asks for a block.
  held.packed = static_cast<uint8_t*>(Sys().Allocate(entry->PackedSize + 1));
  held.unpacked = static_cast<uint8_t*>(Sys().Allocate(entry->UnpackedSize + 1));
  if (held.packed == nullptr || held.unpacked == nullptr) return DescriptionEntryResult::kNoMemory;
  if (ReadPayload(held.packed, entry->PackedSize) != entry->PackedSize) return DescriptionEntryResult::kCutShort;
  if (Crc16Update(held.table, 0, held.packed, entry->PackedSize) != entry->PackedCrc)
    return DescriptionEntryResult::kBadContents;
  if (entry->Method == kMethodStored) {
    std::memcpy(held.unpacked, held.packed, entry->UnpackedSize);
  } else if (!Decode(&held, entry->PackedSize, entry->UnpackedSize)) {
    return DescriptionEntryResult::kBadContents;
  }
  // An empty description's content checksum must be 0.
  const uint16_t contentCrc = entry->UnpackedSize ? Crc16Update(held.table, 0, held.unpacked, entry->UnpackedSize) : 0;
  if (contentCrc != entry->ContentCrc) return DescriptionEntryResult::kBadContents;
  *form = held.unpacked;
  // Cleared so that Held's destructor leaves the block, now the caller's, alone.
  held.unpacked = nullptr;
  return DescriptionEntryResult::kOk;
}

}  // namespace inst
