// One installation's record (install.rec, engine/uninstall_record.h) through
// the run: started by the extraction inside its rollback journal, written
// item by item as things are made, made compact when the run completes.
//
// A failed or cancelled extraction leaves the record (and uninstall.exe) as
// they were before the run: the earlier ones go to saved copies, the new ones
// are files the journal removes. A reinstall into the same folder starts the
// new record from the earlier one's items, so that what the first
// installation made still goes on uninstall; CompactRecord then keeps one
// line per item (the newest).
#pragma once

#include <cstdint>

namespace inst {

extern const char kUninstallerName[];  // "uninstall.exe"

// The running installer's file and the length of its image before the
// distribution: uninstall.exe is a copy of that image. Unset, or 0, makes
// no uninstaller.
void SetUninstallerSource(const char* programPath, uint64_t imageSize);

// Before the extraction's journal (which may make folder 0): notes which
// folders on the way to folder 0 are missing, to be recorded once made.
void FindMissingFolders();

// In the extraction, after BeginJournal: makes folder 0, starts the record (version, product, the earlier record's
// items) and writes uninstall.exe. Out of memory ends the installation.
// False when the record or uninstall.exe could not be written (a full disk):
// an installation without them could not be removed, so the extraction then
// fails. A folder 0 that cannot be made is the extraction's to report.
bool BeginRecord();

// MakeDirectoryPath's beforeMaking in the extraction: the folder is noted in
// the journal and recorded before it is made.
void NoteAndRecordFolder(const char* path);

// A file the extraction is about to put in place: size, the seconds since
// 1970 of its last write and the CRC-16 of its bytes. A file in the system
// folder is a shared DLL as well (CountSharedDlls).
void RecordFile(const char* path, uint32_t size, int64_t seconds, uint16_t crc, bool stoodBefore);

// Once the extraction has committed: each shared DLL's count in HKLM's
// SharedDLLs goes up by one (from 1 when a file stood there with no count:
// it had an owner already) and the DLL is recorded as such. Counted only
// once nothing can be rolled back, so a failed run leaves no count; counted
// once per record, so a reinstall over a record that counts it already
// leaves the count as it is (the uninstall releases it once).
void CountSharedDlls();

// "HKLM\<key>" of the shared-DLL counts, as logged; the key's path below
// the root starts at kSharedDllsText + 5.
extern const char kSharedDllsText[];

// A shortcut made: folder + "\" + name.
void RecordShortcut(const char* folder, const char* name);

// Rewrites the record with one line per item (the last of each kind and
// text; a product line per field) when it holds any twice. Returns the bytes
// of the files it lists.
uint64_t CompactRecord();

}  // namespace inst
