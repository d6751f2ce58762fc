// The install record: install.ini in the installation folder (DestFolders[0]),
// plain key=value lines that the installer never interprets. It only adds
// lines (AppendInstallRecord) and, when an extraction asks for it, merges the
// record found before the extraction with the one the extraction left, so that
// every line stands in it once (MergeInstallRecord, in two halves).
//
// Both install.ini and install.ini.tmp are text files (text/text_stream.h),
// so the bytes on disk are the same on every host.
//
// A record whose last line lacks its line feed never makes the next line
// written run into it: appending a line, or folding further lines behind such a
// line in a merge, ends the unfinished line first. With nothing written after
// it, such a line stays as it was.
//
// Out of memory ends the installation (AllocOrEnd); no other failure is
// reported: files that cannot be opened are passed over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "text/text_stream.h"

namespace inst {

// Size of the buffer ReadLines reads with: a line of more than 1023
// characters arrives as several items.
constexpr size_t kLineBufferSize = 1024;

// A singly linked list of lines; an empty list is null.
struct LineList {
  LineList* next;
  char* text;        // heap text the item owns; ends with LF when the line had one
  int32_t position;  // 0-based index of the item in the file it was read from
  bool continued;    // the line goes on in the next item (it was cut by the buffer)
};

// Adds the line key=value at the end of install.ini, creating the file when it
// is missing. When the folder does not exist nothing happens.
void AppendInstallRecord(const char* key, const char* value);

// Every line of the stream as one item each (lines of more than 1023
// characters as several); with strip, each item's line feed is dropped.
// Null for an empty stream.
LineList* ReadLines(TextStream* stream, bool strip);

// a with b attached after its last item; b when a is null, a when b is null.
LineList* JoinLists(LineList* a, LineList* b);

// Removes, for each line in list order, every later line equal to it byte for
// byte (case and line feed included), and frees it. A line cut into several
// items is compared and removed as a whole. Survivors keep their order.
void RemoveDuplicateLines(LineList* list);

// Writes every item's text in order, with lineEnd a line feed after each.
// False when a write came up short.
bool WriteLines(TextStream* stream, const LineList* list, bool lineEnd);

void FreeLines(LineList* list);

// Both halves run inside the extraction's rollback journal (engine/rollback.h):
// every file they replace or delete goes to a saved copy and every file they
// make is noted, so a failed, cancelled or killed run leaves install.ini and
// install.ini.tmp as they were.
//
// Before the extraction: install.ini.tmp (made anew) holds its earlier lines
// followed by install.ini's, and install.ini goes, so the extraction starts
// without a record.
void MergeInstallRecordBefore();
// After the extraction: install.ini becomes the lines the extraction left,
// followed by those kept in install.ini.tmp, each distinct line once; then
// install.ini.tmp goes. If install.ini cannot be written, the kept lines
// stay in install.ini.tmp for the next merge.
void MergeInstallRecordAfter();

}  // namespace inst
