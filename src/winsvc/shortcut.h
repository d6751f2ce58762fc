// Shortcut files: writing and reading them through the shell's link object,
// and making one without destroying a same-named shortcut that belongs to
// another installation. Nothing here shows a message: failures come back as
// status codes, false or null. Returned texts are new heap strings.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace inst {

// How MakeShortcut decides whether a shortcut with the wanted name is its own.
enum ShortcutCheck : int {
  kNoCheck = 0,       // never look: an existing file is replaced
  kCheckTarget = 111, // compare the stored target with the new one
  kCheckFolder = 115, // compare the stored working folder (so does every other non-zero value)
};

// The reader program's questions (ReadShortcutExternally).
extern const char kAskTarget[];         // "ShellLinkRunPath"
extern const char kAskWorkingFolder[];  // "ShellLinkWorkingDirectory"

// The shell's status: 0 or positive on success, negative on failure.
// arguments and iconFile may be null (not set); an empty text is set.
int32_t CreateShortcut(const char* target, const char* linkPath, const char* description,
                       const char* workingFolder, const char* arguments, const char* iconFile, int iconIndex);

char* ReadShortcutTarget(const char* linkPath);
char* ReadShortcutFolder(const char* linkPath);

// Asks an outside reader program (for a 32-bit installer on 64-bit Windows)
// for the shortcut's target or working folder; the program writes the bare
// value into an answer file. Null when anything fails, the answer is empty,
// or the reader path is not a full path or a text would break the quoting of
// the command line.
char* ReadShortcutExternally(const char* linkPath, const char* readerPath, const char* question);

// A shortcut as MakeShortcut takes it: each array holds the pieces of one
// text, joined end to end (null pieces are skipped).
struct ShortcutRequest {
  const char* target[2];
  const char* linkPath[4];
  const char* description[2];
  const char* workingFolder[2];
  const char* arguments;  // may be null
  const char* iconFile[2];
  int iconIndex;
  const char* readerPath;  // may be null: no outside reader
  int check;               // a ShortcutCheck
};

// Writes the shortcut, first moving to a numbered name ("Name (2).lnk" up to
// "Name (99).lnk") while the wanted name holds another installation's
// shortcut. finalName (may be null) receives the final file name without
// folder whenever the link path could be built, also when writing failed.
bool MakeShortcut(const ShortcutRequest& request, char** finalName);

// A shortcut that opens a document: on the NT line the document itself
// (documentFolder + documentPath, no arguments); on the Windows 95 line and
// unknown releases "Start" with documentName as the argument. The request's
// target and arguments are replaced.
bool MakeDocumentShortcut(const char* documentName, const char* documentFolder, const char* documentPath,
                          ShortcutRequest request, char** finalName);

// 1 when the shortcut's working folder and target both match the expected
// ones (see shortcut.cpp), 0 when not, -1 when one cannot be read, -2 when
// memory runs out.
int ShortcutMatches(const char* linkPath, const char* const expectedTarget[2],
                    const char* const expectedFolder[2], bool useReader, const char* readerPath);

}  // namespace inst
