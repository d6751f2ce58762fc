/*
 * Makes one pass over a single-file payload before installing: each entry record is read and each
 * entry's packed bytes are checksummed without decoding. The pass then seeks back, so extraction
 * starts where it would have. On the way it records, per folder index, the room the longest
 * written entry needs, which LongestEntryName reports afterwards.
 */
#include "engine/payload_check.h"

#include <cstdlib>
#include <cstring>

#include "format/crc16.h"
#include "format/entry.h"
#include "format/header.h"
#include "engine/fatal_texts.h"
#include "engine/path_text.h"
#include "engine/payload_reader.h"
#include "engine/record_reader.h"
#include "core/install_state.h"
#include "core/reports.h"
#include "platform/platform.h"

namespace inst {

namespace {
constexpr uint32_t kCheckBufferSize = 64 * 1024;
size_t g_longestName[kEntryFolderCount];
}  // namespace

void CheckDistributionWhole(uint64_t payloadStart) {
  const DistributionHeader& header = g_install.Header;
  // Cleared first, so a diskette set, which returns next, reports 0 for every folder.
  std::memset(g_longestName, 0, sizeof g_longestName);
  if (header.VolumeNumber != kSingleFileVolume) return;
  uint8_t* table = MakeCrc16Table();
  if (table == nullptr) FatalError(kInsufficientMemory3);
  auto* buffer = static_cast<uint8_t*>(Sys().Allocate(kCheckBufferSize));
  if (buffer == nullptr) FatalError(kMemoryError3);

  uint64_t done = 0;  // unpacked bytes of the entries checked so far
  for (uint32_t k = 0; k < header.FileCount; ++k) {
    EntryRecord entry;
    ReadEntryRecord(table, &entry);
    // Compared with the remainder instead of summing, which cannot overflow: with a total of 100
    // and 70 done, an entry of 40 is refused.
    if (entry.UnpackedSize > header.TotalUnpackedSize - done) FatalError(kCorruptedRecord);
    uint16_t crc = 0;
    for (uint32_t left = entry.PackedSize; left > 0;) {
      const uint32_t want = left < kCheckBufferSize ? left : kCheckBufferSize;
      const uint32_t got = ReadPayload(buffer, want);
      crc = Crc16Update(table, crc, buffer, got);
      if (got < want) FatalError(kCorruptedFiles3);
      left -= got;
    }
    if (crc != entry.PackedCrc) FatalError(kCorruptedFiles4);
    done += entry.UnpackedSize;
    // The entry's work file beside it may need more room than its name.
    const size_t room = SideNameRoom(entry.EntryName, kWorkSuffix);
    size_t& longest = g_longestName[entry.FolderIndex];
    // Delete entries write nothing, so they need no room.
    if (entry.Method != kMethodDelete && room > longest) longest = room;
  }
  std::free(buffer);
  std::free(table);
  // SeekPayload also drops the read-ahead block this pass filled.
  if (!SeekPayload(payloadStart)) FatalError(LocateFailureText(LocateResult::kNotFound));
}

size_t LongestEntryName(int folderIndex) {
  if (folderIndex < 0 || folderIndex >= static_cast<int>(kEntryFolderCount)) return 0;
  return g_longestName[folderIndex];
}

}  // namespace inst
