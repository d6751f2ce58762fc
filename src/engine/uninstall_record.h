// The record of what an installation made: "install.rec" in the installation
// folder (DestFolders[0]), beside install.ini, which keeps only its own lines.
// One item per line, appended and handed to the system as each thing is made,
// so that a killed run still leaves the list of what it made; the uninstaller
// removes what the lines name and nothing else.
//
// A line is a kind letter, then fields separated by one blank; numbers are
// lower-case hexadecimal, and the text (a path, or "<root> <key>") is always
// the last field, so it may hold blanks:
//
//   V 1                                 the format's version (first line)
//   P id|name|caption|version|scope <value>   the product (scope: machine|user)
//   D <path>                            a folder the installation made
//   F <size> <filetime> <crc16> <path>  a file written: bytes, last-write
//                                       FILETIME, the CRC-16 of its bytes
//   A <path>                            a file it appends to (install.ini)
//   S <path>                            a shortcut
//   L <path>                            a DLL in the system folder, counted in SharedDLLs
//   R <root> <key>\<value name>         a registry value (root HKLM or HKCU)
//   K <root> <key>                      a registry key made
//   X <path>                            the uninstaller copy
//
// The record lies in a folder users can write to. The parser therefore takes
// any bytes: a path kind must hold a full path ("C:\..." or "\\server\share\...")
// with no "." or ".." part, no device name and no wildcard, or the line is
// refused; a registry kind must name HKLM or HKCU and a key. The uninstaller
// acts on nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

enum class RecordKind : char {
  kVersion = 'V',
  kProduct = 'P',
  kFolder = 'D',
  kFile = 'F',
  kAppended = 'A',
  kShortcut = 'S',
  kSharedDll = 'L',
  kRegistryValue = 'R',
  kRegistryKey = 'K',
  kUninstaller = 'X',
};

struct RecordItem {
  RecordKind kind;
  uint64_t size;  // F only
  uint64_t time;  // F only: FILETIME, 100 ns since 1601-01-01 UTC
  uint16_t crc;   // F only
  const char* text;
};

extern const char kRecordFileName[];  // "install.rec"

// Parses one line (its line feed, if any, is cut off in place); text points
// into line. A kind letter this format does not know (any other capital)
// parses with the rest as its text, so that readers can pass it over. False
// for anything else: no kind, a bad number, an empty text, an unsafe path.
bool ParseRecordLine(char* line, RecordItem* out);

// The line for item, with its line feed, into out; its length, or 0 when it
// does not fit in room bytes (terminator included).
size_t FormatRecordLine(const RecordItem& item, char* out, size_t room);

// A full path ("C:\..." or "\\server\share\...") whose parts below the
// drive, and the server and share themselves, pass IsSafeRelativePath (no
// "." or "..", no device name, no wildcard or other character Windows
// forbids in names).
bool IsSafeRecordPath(const char* path);

// Appends item's line to install.rec in DestFolders[0] (created when
// missing) and flushes it. When the folder does not exist nothing happens.
void AppendRecordItem(const RecordItem& item);

// From HoldRecordLines until WriteHeldRecordLines, lines are gathered in
// memory and written a block at a time (thousands of files would otherwise
// cost an open, a write and a close each). The extraction holds them: its
// journal undoes a run that does not finish, record included, so a line
// written later loses nothing; an abandoned extraction drops them.
// WriteHeldRecordLines is false when any held line could not be written (a
// full disk): a record that misses files would leave them on uninstall, so
// the extraction then fails and its journal undoes it.
void HoldRecordLines();
bool WriteHeldRecordLines();
void DropHeldRecordLines();
// The same for an item with only a text.
void AppendRecordText(RecordKind kind, const char* text);

}  // namespace inst
