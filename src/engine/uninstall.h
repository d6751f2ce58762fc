// Removing an installation by its record (engine/uninstall_record.h): each
// line names one thing, and the uninstall acts on that thing alone, never on
// anything beside, below or around it. What the lines name:
//
//  - a file (F) goes only while its size, last-write time and CRC-16 are still
//    the recorded ones; a changed file is kept and named, a missing one passed
//    over, a folder or a link in its place left alone;
//  - install.ini (A), a shortcut (S) and the uninstaller (X) go as they are,
//    but only under their own kind of name ("install.ini", "*.lnk",
//    "uninstall.exe"), so that a tampered line cannot aim them elsewhere;
//  - a DLL counted in SharedDLLs (L) loses one count; the DLL and its value
//    go only when the count reaches zero (its F line then decides as for any
//    file; with no F line, only a DLL at its last count goes); while other
//    programs still count it, the file stays. The counts
//    change last, and only in a run that removed everything else, so that a
//    run repeated after a failure releases each count once;
//  - registry values (R) are deleted, then, once everything else is gone,
//    the keys (K: the Uninstall key);
//  - folders (D) go deepest first, and only when empty: a file of the user's
//    keeps its folder and is never touched.
// Work goes newest line first. The record itself goes after the files; when
// anything could not be removed, the record, the uninstaller and the keys
// stay, so that the uninstall can run again (what is gone is then passed over).
// The running uninstaller cannot delete its own file: it is left, with the
// folders it keeps from being empty, for the shell to remove once it has ended.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/uninstall_record.h"

namespace inst {

// A record read whole. Items point into text. (Plain blocks, no containers:
// the stub carries this.)
struct UninstallRecord {
  char* text;         // the record's lines, each cut at its end; owned
  RecordItem* items;  // in the record's order; version and product lines left out; owned
  size_t count;
  int passedOver;     // lines that did not parse
  // From the product lines; empty texts where a line is missing.
  const char* id;
  const char* name;
  const char* caption;
  const char* version;
  bool machine;  // "P scope machine": the installation was for all users
};

// Reads the record at path. False when it cannot be read or is no record
// (its first line is not the version line "V 1"); record then owns nothing.
// A line that does not parse, or holds a zero byte, is passed over (logged
// and counted). Out of memory ends the run.
bool ReadUninstallRecord(const char* path, UninstallRecord* record);
void FreeUninstallRecord(UninstallRecord* record);

// The root a record names ("HKLM", "HKCU"): its predefined key, 0 for any other.
uint32_t RecordRoot(const char* text, const char** rest);

// Paths of the record, in the order met; the block is owned.
struct PathList {
  const char** at;
  size_t count;
};

struct UninstallResult {
  int removed;           // things removed
  PathList kept;         // changed files kept, newest first
  PathList failed;       // things that could not be removed
  bool selfLeft;         // the running uninstaller's file is left for the shell
  PathList foldersLeft;  // folders not removed (not empty), deepest first
};
void FreeUninstallResult(UninstallResult* result);

// Removes what record names, as the comment above says. recordPath: the
// record's file; self: the running program's path (it is never deleted
// here). Each step goes to the log.
void RemoveRecordedItems(const UninstallRecord& record, const char* recordPath, const char* self,
                         UninstallResult* result);

// The result box's text for the product name: removed, removed with the
// changed files kept (named), or not removed completely (what stayed named).
// At most kNamesShown paths; the log names them all. A new heap text.
constexpr size_t kNamesShown = 10;
char* DescribeUninstallResult(const char* name, const UninstallResult& result);

}  // namespace inst
