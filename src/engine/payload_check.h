// The whole distribution checked before the first page: a short or damaged
// installer is refused at start, with the report the extraction would give
// at the damaged entry, instead of after every page and a part of the files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

// Reads the single-file payload once, from payloadStart (the byte after the
// header in g_install.ProgramFile): every record with its checks (as the
// extraction reads it) and every entry's packed bytes against its PackedCrc,
// without decoding. A fault is fatal with the extraction's own report; a
// sound payload leaves the file at payloadStart again. Diskette sets lie on
// volumes that are inserted one at a time and are checked as they are read.
void CheckDistributionWhole(uint64_t payloadStart);

// The most characters (SideNameRoom: an entry's name or its work file's)
// that writing an entry the check met for a FolderIndex needs below the
// folder, delete entries left out: what a folder chosen for it must leave
// room for. 0 before the check, for a diskette set, or for an index outside 0..15.
size_t LongestEntryName(int folderIndex);

}  // namespace inst
