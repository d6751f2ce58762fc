// The extraction: reads FileCount entries from the payload, checks every record
// and content with the CRC-16, unpacks stored and packed contents, and writes
// each file into the destination folder that its FolderIndex selects (or
// deletes the target of a delete entry). Entries of unselected components are
// read and checked but not written. Every failure is fatal where it is found,
// and a failure or a Cancel before the last entry is in place rolls the
// destination back to what it was (engine/rollback.h).
//
// Contents stream through fixed buffers (memory does not grow with file
// size) into a work file beside the target, which replaces the target only
// after both checksums passed and every write and the close succeeded. Faults
// are reported in the order of the checks: a damaged entry is reported as
// such even when the disk also filled up. A record whose UnpackedSize passes
// what the header's TotalUnpackedSize leaves is a corrupted record.
//
// Entry names come from a file anyone may have altered: a record whose name is
// not a plain relative path (IsSafeRelativePath), whose FolderIndex is 16 or more,
// whose name has no terminator, or whose stored or delete contents disagree in
// size, is refused as a corrupted record before anything is read after it.
#pragma once

#include <cstdint>

#include "format/entry.h"
#include "core/page_result.h"

namespace inst {

struct ExtractOptions {
  bool CollectPaths;    // every written DLL's path goes to the front of g_install.InstalledFiles
  bool MergeRecord;     // merge install.ini before and after (MergeInstallRecordBefore/After)
  uint32_t PurgeMask;   // bit i: delete older same-named files under DestFolders[i] (engine/purge.h)
  bool KeepNewer;       // leave an existing file whose time is later than the entry's
  bool DriverFolderFilter;  // skip driver folders of other Windows releases unless they exist
  // Tools only (null in the installer): told of every entry once its checks
  // have passed, whether it was written or not.
  void (*EntryDone)(const EntryRecord& entry) = nullptr;
  // The installer's record of what it made, and its uninstaller, in
  // DestFolders[0] (engine/record_file.h); only when folder 0 is selected.
  bool KeepRecord = false;
};

// Installs the whole distribution described by g_install.Header; returns
// kPageNext (every failure ends the process).
int ExtractFiles(const ExtractOptions& options);

// True when path ends in "...\drivers\<V>" and V names the driver folder of a
// Windows release other than the running one. False when the running release
// is none of those known.
bool IsForeignDriverFolder(const char* path);

}  // namespace inst
