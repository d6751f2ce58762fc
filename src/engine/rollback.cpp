#include "engine/rollback.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/fatal_texts.h"
#include "engine/journal_marker.h"
#include "engine/path_text.h"
#include "core/command_line.h"
#include "core/install_state.h"
#include "core/log.h"
#include "core/reports.h"
#include "platform/platform.h"
#include "text/text.h"
#include "winsvc/paths.h"

namespace inst {

const char kJournalName[] = "~setup.~jn";
const char kSavedSuffix[] = ".~sv";

namespace {

// A record is a tag byte followed by its fields, each a path ending in a zero
// byte. The journal file holds kMagic, then the records in the order made.
enum : uint8_t {
  kMadeFolder = 'D',     // path: made by this run
  kSaved = 'S',          // path, saved copy: the file at path is (about to be) moved to the copy
  kWork = 'W',           // work file, target (may be empty): created by this run
  kDiscarded = 'X',      // the work file of the last kWork record goes without becoming its target
  kRemovedFolder = 'R',  // path: an empty folder this run removed
  kUndone = 'U',         // decimal index of a record already undone
  kRemoveAtEnd = 'F',    // path: a folder to remove once the saved copies in it are deleted
  kCommitted = 'C',      // the run finished: only the saved copies are left to delete
  kVoid = 'V',           // in memory only: a record whose change did not happen (marked undone in the file)
};
constexpr char kMagic[] = "KESTO-SETUP-JOURNAL-1";  // with its zero byte

int FieldCount(uint8_t tag) {
  switch (tag) {
    case kSaved:
    case kWork:
      return 2;
    case kMadeFolder:
    case kRemovedFolder:
    case kRemoveAtEnd:
    case kUndone:
      return 1;
    case kDiscarded:
    case kCommitted:
      return 0;
    default:
      return -1;
  }
}

// Records in memory, with the offset of each so they can be undone newest
// first without a further allocation.
struct Records {
  uint8_t* bytes = nullptr;
  uint32_t used = 0;
  uint32_t capacity = 0;
  uint32_t* at = nullptr;  // offset of each record
  uint32_t count = 0;
  uint32_t atCapacity = 0;
};

void Release(Records* records) {
  std::free(records->bytes);
  std::free(records->at);
  *records = Records{};
}

// Grows a block to hold needed elements; false when memory ran out.
template <typename T>
bool Grow(T** block, uint32_t* capacity, uint32_t needed) {
  if (needed <= *capacity) return true;
  uint32_t grown = *capacity == 0 ? 1024 : *capacity;
  while (grown < needed) grown *= 2;
  T* larger = static_cast<T*>(Sys().Allocate(sizeof(T) * grown));
  if (larger == nullptr) return false;
  if (*block != nullptr) std::memcpy(larger, *block, sizeof(T) * *capacity);
  std::free(*block);
  *block = larger;
  *capacity = grown;
  return true;
}

bool Add(Records* records, const uint8_t* record, uint32_t length) {
  if (!Grow(&records->bytes, &records->capacity, records->used + length) ||
      !Grow(&records->at, &records->atCapacity, records->count + 1)) {
    return false;
  }
  std::memcpy(records->bytes + records->used, record, length);
  records->at[records->count++] = records->used;
  records->used += length;
  return true;
}

// The whole records in bytes; a record cut short (a process killed while it
// was written) and whatever follows it are left out.
bool Parse(const uint8_t* bytes, uint32_t length, Records* records) {
  uint32_t at = 0;
  while (at < length) {
    const int fields = FieldCount(bytes[at]);
    if (fields < 0) break;
    uint32_t end = at + 1;
    for (int f = 0; f < fields; ++f) {
      const void* zero = std::memchr(bytes + end, '\0', length - end);
      if (zero == nullptr) return true;
      end = static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - bytes) + 1;
    }
    if (!Add(records, bytes + at, end - at)) return false;
    at = end;
  }
  return true;
}

uint8_t Tag(const Records& records, uint32_t i) { return records.bytes[records.at[i]]; }

// Field f (from 0) of record i.
const char* Field(const Records& records, uint32_t i, int f) {
  const char* field = reinterpret_cast<const char*>(records.bytes + records.at[i] + 1);
  while (f-- > 0) field += std::strlen(field) + 1;
  return field;
}

bool Exists(const char* path) { return path[0] != '\0' && Sys().QueryAttributes(path) != -1; }

// Removes a file this run made, or a saved copy, read-only or not.
bool RemoveOwnFile(const char* path) {
  if (Sys().RemoveFile(path)) return true;
  const int32_t attributes = Sys().QueryAttributes(path);
  if (attributes == -1) return true;
  if ((attributes & kAttrDirectory) != 0) return false;
  Sys().ChangeAttributes(path, static_cast<uint32_t>(attributes) & ~uint32_t{kAttrReadOnly});
  return Sys().RemoveFile(path);
}

// ------------------------------------------------------------ the journal file

// One journal: the records and the file they are written to (null when
// there is none, or once a write to it failed: the records in memory go on).
struct Journal {
  Records records;
  PlatformFile* file = nullptr;
  char path[kPathBufferSize] = "";  // "" when no file was made
  uint32_t ownFolders = 0;          // the first records: folders made for the journal file itself
  bool marked = false;              // a marker names the file (journal_marker.h)
  bool active = false;
};

Journal g_journal;

void WriteThrough(PlatformFile** file, const void* bytes, size_t length) {
  if (*file == nullptr) return;
  const bool written = Sys().Write(*file, bytes, length) == length &&
                       (Sys().FlushFile == nullptr || Sys().FlushFile(*file));
  if (!written) {
    Sys().Close(*file);
    *file = nullptr;
  }
}

void Note(uint8_t tag, const char* first = nullptr, const char* second = nullptr) {
  if (!g_journal.active) return;
  uint8_t record[1 + 2 * kPathBufferSize];
  uint32_t length = 0;
  record[length++] = tag;
  for (const char* field : {first, second}) {
    if (field == nullptr) break;
    const size_t size = std::strlen(field) + 1;
    if (size > kPathBufferSize) return;  // never for the installer's paths
    std::memcpy(record + length, field, size);
    length += static_cast<uint32_t>(size);
  }
  if (!Add(&g_journal.records, record, length)) FatalError(kMemoryError5);
  WriteThrough(&g_journal.file, record, length);
}

// The kUndone record for record index.
struct UndoneMark {
  char bytes[16];
  uint32_t length;
};
UndoneMark MarkFor(uint32_t index) {
  UndoneMark mark{};
  mark.bytes[mark.length++] = static_cast<char>(kUndone);
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + index % 10);
    index /= 10;
  } while (index != 0);
  while (n > 0) mark.bytes[mark.length++] = digits[--n];
  mark.bytes[mark.length++] = '\0';
  return mark;
}

// Marks record index as undone in file (which may be null).
void MarkUndone(PlatformFile** file, uint32_t index) {
  const UndoneMark mark = MarkFor(index);
  WriteThrough(file, mark.bytes, mark.length);
}

// ------------------------------------------------------------ settling

// The saved copies that could not be moved back, named in one message.
struct Unrestored {
  char text[kShowMessageSize];
  int count;
};

void NameUnrestored(Unrestored* unrestored, const char* saved, const char* original) {
  if (unrestored->count++ == 0) {
    unrestored->text[0] = '\0';
    AppendBounded(unrestored->text, "These files could not be put back as they were; their earlier contents are kept as:\n",
                  sizeof unrestored->text);
  }
  AppendBounded(unrestored->text, "\n", sizeof unrestored->text);
  AppendBounded(unrestored->text, saved, sizeof unrestored->text);
  AppendBounded(unrestored->text, "  (", sizeof unrestored->text);
  AppendBounded(unrestored->text, original, sizeof unrestored->text);
  AppendBounded(unrestored->text, ")", sizeof unrestored->text);
}

// done, logged as a rollback action on path.
bool Logged(bool done, const char* action, const char* path) {
  if (done) LogLine("rolled back: %s %s", action, path);
  return done;
}

// Undoes one record; true when nothing of it is left to undo.
bool UndoRecord(const Records& records, uint32_t i, bool discarded, Unrestored* unrestored) {
  const char* first = Field(records, i, 0);
  switch (Tag(records, i)) {
    case kWork: {
      if (Exists(first)) return Logged(RemoveOwnFile(first), "removed", first);
      // Gone and not discarded: it became the target.
      const char* target = Field(records, i, 1);
      return discarded || !Exists(target) || Logged(RemoveOwnFile(target), "removed", target);
    }
    case kSaved: {
      const char* saved = Field(records, i, 1);
      if (!Exists(saved)) return true;  // never moved, or moved back already
      if (Logged(Sys().MoveReplacing(saved, first), "restored", first)) return true;
      NameUnrestored(unrestored, saved, first);
      return false;
    }
    case kMadeFolder:
      return Logged(Sys().RemoveFolder(first), "removed folder", first) || !Exists(first);
    case kRemovedFolder:
      return Logged(Sys().MakeFolder(first), "made folder", first) || Exists(first);
    default:
      return true;
  }
}

// Settles records: undoes them newest first, or, once the run that made them
// had finished, deletes their saved copies. Marks what it undid in *file.
// False when something is left (named in unrestored, or a copy that could
// not be deleted).
bool IsCommitted(const Records& records) {
  for (uint32_t i = 0; i < records.count; ++i) {
    if (Tag(records, i) == kCommitted) return true;
  }
  return false;
}

bool Settle(const Records& records, const bool* undone, PlatformFile** file, Unrestored* unrestored) {
  bool settled = true;
  if (IsCommitted(records)) {
    for (uint32_t i = 0; i < records.count; ++i) {
      if (Tag(records, i) != kSaved || (undone != nullptr && undone[i])) continue;
      if (!RemoveOwnFile(Field(records, i, 1))) settled = false;
    }
    for (uint32_t i = 0; i < records.count; ++i) {
      if (Tag(records, i) == kRemoveAtEnd) Sys().RemoveFolder(Field(records, i, 0));
    }
    return settled;
  }
  bool discarded = false;
  for (uint32_t i = records.count; i-- > 0;) {
    const uint8_t tag = Tag(records, i);
    if (tag == kDiscarded) {
      discarded = true;
      continue;
    }
    const bool skip = undone != nullptr && undone[i];
    if (!skip) {
      if (UndoRecord(records, i, discarded, unrestored)) {
        if (FieldCount(tag) > 0 && tag != kUndone) MarkUndone(file, i);
      } else if (tag != kMadeFolder) {
        settled = false;  // a folder that still holds something stays, as it may
      }
    }
    if (tag == kWork) discarded = false;
  }
  return settled;
}

// The folders the records made, newest first, once more: those that held the
// journal file itself are empty only now.
void RemoveMadeFolders(const Records& records, uint32_t count) {
  for (uint32_t i = count; i-- > 0;) {
    if (Tag(records, i) == kMadeFolder) Sys().RemoveFolder(Field(records, i, 0));
  }
}

void ShowUnrestored(const Unrestored& unrestored) {
  if (unrestored.count == 0) return;
  Sys().ShowMessageBox(g_install.MainWindow, unrestored.text, kCaption, kMbOk | kMbIconExclamation | kMbSystemModal);
}

// ------------------------------------------------------------ a killed run

// A journal of ours is far shorter (a few hundred bytes per file made).
constexpr uint32_t kJournalLimit = 256u << 20;

// Reads a whole open journal file and closes it; null when it is none of
// ours: its first bytes are not the magic's (read no further) or it passes
// kJournalLimit. Out of memory ends the installation (nothing has been
// changed yet).
uint8_t* ReadJournalBytes(PlatformFile* file, uint32_t* length) {
  Records whole;  // its bytes only
  for (;;) {
    const bool foreign =
        whole.used >= kJournalLimit ||
        (whole.used > 0 &&
         std::memcmp(whole.bytes, kMagic, whole.used < sizeof kMagic ? whole.used : sizeof kMagic) != 0);
    if (foreign) {
      Sys().Close(file);
      Release(&whole);
      return nullptr;
    }
    if (!Grow(&whole.bytes, &whole.capacity, whole.used + 4096)) {
      Sys().Close(file);
      Release(&whole);
      FatalError(kMemoryError5);
    }
    const size_t got = Sys().Read(file, whole.bytes + whole.used, whole.capacity - whole.used);
    whole.used += static_cast<uint32_t>(got);
    if (got == 0) break;
  }
  Sys().Close(file);
  *length = whole.used;
  return whole.bytes;
}

// True when side is one of the names SideName gives path with suffix.
bool IsSideNameOf(const char* side, const char* path, const char* suffix) {
  char name[kPathBufferSize];
  for (int attempt = 0; attempt < kSideNameTries; ++attempt) {
    if (SideName(path, suffix, attempt, name) && std::strcmp(name, side) == 0) return true;
  }
  return false;
}

// The checks the records passed when they were written: a saved copy and a
// work file are side names of their file, and, where the journal was found
// through a marker (the installer's own runs write nothing else), every path
// is a plain full path.
bool RecordsHoldUp(const Records& records, bool fullPaths) {
  for (uint32_t i = 0; i < records.count; ++i) {
    const uint8_t tag = Tag(records, i);
    if (tag == kUndone) continue;
    for (int f = 0; f < FieldCount(tag); ++f) {
      const char* path = Field(records, i, f);
      if (fullPaths && path[0] != '\0' && !IsPlainFullPath(path)) return false;
    }
    if (tag == kSaved && !IsSideNameOf(Field(records, i, 1), Field(records, i, 0), kSavedSuffix)) return false;
    const char* target = tag == kWork ? Field(records, i, 1) : "";
    if (target[0] != '\0' && !IsSideNameOf(Field(records, i, 0), target, kWorkSuffix)) return false;
  }
  return true;
}

// What became of a journal a killed run may have left.
enum class Recovery {
  kNone,        // no file there
  kBusy,        // held open: its run is still at work
  kUnreadable,  // there, but it cannot be read (access refused, the medium failing)
  kForeign,     // not a journal of ours, or one whose records do not hold up: left alone
  kSettled,     // undone (or its saved copies deleted) and gone
  kLeft,        // something could not be undone: the journal stays for a later run
};

// Windows' ERROR_SHARING_VIOLATION: a journal file is opened for nobody else
// while its run writes it.
constexpr uint32_t kSharingViolation = 32;

// Settles the journal at path, if it is one of ours.
Recovery RecoverJournal(const char* path, bool fullPaths) {
  const int32_t attributes = Sys().QueryAttributes(path);
  if (attributes == -1) return Recovery::kNone;
  if ((attributes & kAttrDirectory) != 0) return Recovery::kForeign;
  PlatformFile* file = Sys().OpenRead(path);
  if (file == nullptr) {
    return Sys().GetLastErrorCode() == kSharingViolation ? Recovery::kBusy : Recovery::kUnreadable;
  }
  uint32_t length = 0;
  uint8_t* bytes = ReadJournalBytes(file, &length);
  if (bytes == nullptr) return Recovery::kForeign;
  if (length < sizeof kMagic) {
    // Cut short before its first record: nothing to undo.
    std::free(bytes);
    if (!Sys().RemoveFile(path)) return Recovery::kLeft;
    RemoveJournalMarker(path);
    return Recovery::kSettled;
  }
  Records records;
  const bool parsed = Parse(bytes + sizeof kMagic, length - sizeof kMagic, &records);
  std::free(bytes);
  bool* undone = records.count > 0 ? static_cast<bool*>(Sys().Allocate(records.count)) : nullptr;
  if (!parsed || (records.count > 0 && undone == nullptr)) {
    Release(&records);
    FatalError(kMemoryError5);
  }
  if (!RecordsHoldUp(records, fullPaths)) {
    std::free(undone);
    Release(&records);
    return Recovery::kForeign;
  }
  for (uint32_t i = 0; i < records.count; ++i) undone[i] = false;
  for (uint32_t i = 0; i < records.count; ++i) {
    if (Tag(records, i) != kUndone) continue;
    const uint32_t index = static_cast<uint32_t>(std::strtoul(Field(records, i, 0), nullptr, 10));
    if (index < records.count) undone[index] = true;
  }
  PlatformFile* marks = Sys().OpenAppend(path);
  Unrestored unrestored{};
  const bool settled = Settle(records, undone, &marks, &unrestored);
  if (marks != nullptr) Sys().Close(marks);
  const bool removed = settled && Sys().RemoveFile(path);
  if (removed) RemoveJournalMarker(path);  // before the folders: a marker never outlives its folder
  if (removed && !IsCommitted(records)) RemoveMadeFolders(records, records.count);
  ShowUnrestored(unrestored);
  std::free(undone);
  Release(&records);
  return removed ? Recovery::kSettled : Recovery::kLeft;
}

// Settles a journal and says in the log what became of it.
Recovery RecoverAndLog(const char* path, bool fullPaths) {
  const Recovery recovery = RecoverJournal(path, fullPaths);
  switch (recovery) {
    case Recovery::kSettled:
      LogLine("journal of an interrupted run settled: %s", path);
      break;
    case Recovery::kLeft:
      LogLine("journal of an interrupted run kept, not everything could be undone: %s", path);
      break;
    case Recovery::kBusy:
      LogLine("journal in use by another run, left alone: %s", path);
      break;
    case Recovery::kForeign:
      LogLine("not a journal of this installer, left alone: %s", path);
      break;
    case Recovery::kNone:
    case Recovery::kUnreadable:
      break;  // said by the caller where it matters
  }
  return recovery;
}

// The folders whose journal could not be reached, named in one message.
struct Unreached {
  char text[kShowMessageSize];
  int count;
};
Unreached g_unreached;

// The folder of a journal path that ends in a separator and the journal's name.
void JournalFolder(const char* journalPath, char (&folder)[kPathBufferSize]) {
  std::strcpy(folder, journalPath);
  folder[std::strlen(folder) - std::strlen(kJournalName) - 1] = '\0';
}

void NameUnreached(const char* journalPath) {
  char folder[kPathBufferSize];
  JournalFolder(journalPath, folder);
  LogLine("journal of an interrupted run cannot be reached, its changes are not undone: %s", journalPath);
  if (g_unreached.count++ == 0) {
    g_unreached.text[0] = '\0';
    AppendBounded(g_unreached.text, "An interrupted installation left changes that could not be undone in:\n",
                  sizeof g_unreached.text);
  }
  AppendBounded(g_unreached.text, "\n", sizeof g_unreached.text);
  AppendBounded(g_unreached.text, folder, sizeof g_unreached.text);
}

// True when path is the journal file of one of this run's own folders.
bool IsOwnJournal(const char* path) {
  for (int i = 0; i < kFolderCount; ++i) {
    char own[kPathBufferSize];
    const char* folder = g_install.DestFolders[i];
    if (g_install.ComponentSelected[i] != 0 && folder[0] != '\0' && JoinPath(folder, kJournalName, own) &&
        EqualIgnoringCase(own, path)) {
      return true;
    }
  }
  return false;
}

// A marker's journal (a plain full path ending in the journal's name);
// true when the marker is to go.
bool SettleMarked(const char* path) {
  // This run's own folders were settled first.
  if (IsOwnJournal(path)) return Sys().QueryAttributes(path) == -1;
  switch (RecoverAndLog(path, true)) {
    case Recovery::kSettled:
    case Recovery::kForeign:
      return true;
    case Recovery::kLeft:
    case Recovery::kBusy:
      return false;
    case Recovery::kUnreadable:
      NameUnreached(path);
      return false;
    case Recovery::kNone:
      break;
  }
  // No journal: settled since (a stale marker), or its folder or the
  // medium is gone. A folder that is gone while its drive is there will not
  // come back: named once, the marker goes.
  char folder[kPathBufferSize];
  JournalFolder(path, folder);
  const int32_t attributes = Sys().QueryAttributes(folder);
  if (attributes != -1 && (attributes & kAttrDirectory) != 0) return true;
  char root[4] = {path[0], '\0', '\0', '\0'};
  if (path[1] == ':') {
    root[1] = ':';
    root[2] = path[2];
  }
  NameUnreached(path);
  return Sys().QueryAttributes(root) != -1;
}

void RecoverMarked() {
  g_unreached = Unreached{};
  VisitJournalMarkers(SettleMarked);
  if (g_unreached.count > 0 && g_install.RunMode == kRunInteractive) {
    Sys().ShowMessageBox(g_install.MainWindow, g_unreached.text, kCaption, kMbOk | kMbIconExclamation);
  }
}

void CloseJournalFile() {
  if (g_journal.file != nullptr) Sys().Close(g_journal.file);
  g_journal.file = nullptr;
}

// Deletes the closed journal file and its marker; true when no file is left.
bool RemoveJournalFile() {
  if (g_journal.path[0] == '\0') return true;
  if (!Sys().RemoveFile(g_journal.path)) return false;
  if (g_journal.marked) RemoveJournalMarker(g_journal.path);
  return true;
}

void EndJournal() {
  CloseJournalFile();
  Release(&g_journal.records);
  g_journal = Journal{};
}

}  // namespace

bool IsRollbackName(const char* name) {
  if (EqualIgnoringCase(name, kJournalName)) return true;
  size_t length = std::strlen(name);
  if (length > 0 && name[length - 1] >= '1' && name[length - 1] <= '9') --length;
  constexpr size_t kSuffixLength = sizeof kSavedSuffix - 1;
  if (length < kSuffixLength) return false;
  for (size_t i = 0; i < kSuffixLength; ++i) {
    if (UpperAscii(name[length - kSuffixLength + i]) != UpperAscii(kSavedSuffix[i])) return false;
  }
  return true;
}

void BeginJournal() {
  EndJournal();
  // Room for the first records, before anything is changed that they note.
  if (!Grow(&g_journal.records.bytes, &g_journal.records.capacity, 1) ||
      !Grow(&g_journal.records.at, &g_journal.records.atCapacity, 1)) {
    FatalError(kMemoryError5);
  }
  const char* journalFolder = nullptr;
  for (int i = 0; i < kFolderCount; ++i) {
    const char* folder = g_install.DestFolders[i];
    if (g_install.ComponentSelected[i] == 0 || folder[0] == '\0') continue;
    bool seen = false;
    for (int j = 0; j < i && !seen; ++j) {
      seen = g_install.ComponentSelected[j] != 0 && std::strcmp(g_install.DestFolders[j], folder) == 0;
    }
    char path[kPathBufferSize];
    if (!seen && JoinPath(folder, kJournalName, path)) {
      if (IsJournalVouchedFor(path)) {
        RecoverAndLog(path, false);
      } else if (Sys().QueryAttributes(path) != -1) {
        LogLine("journal no run of this user is known to have made, left alone: %s", path);
      }
    }
    if (journalFolder == nullptr) journalFolder = folder;
  }
  RecoverMarked();
  g_journal.active = true;
  if (journalFolder == nullptr) return;
  char folder[kPathBufferSize];
  std::strcpy(folder, journalFolder);
  const bool made = MakeDirectoryPath(folder, NoteFolderMaking);
  if (made && JoinPath(folder, kJournalName, g_journal.path)) {
    // The marker first: a process killed before the file is made leaves a
    // marker that finds no journal in a folder that is there, which a later
    // run takes for one settled.
    g_journal.marked = PlaceJournalMarker(g_journal.path);
    g_journal.file = Sys().CreateNew(g_journal.path);
    if (g_journal.file == nullptr) {
      if (g_journal.marked) RemoveJournalMarker(g_journal.path);  // another run's file stands there
      g_journal.marked = false;
      g_journal.path[0] = '\0';
    }
    WriteThrough(&g_journal.file, kMagic, sizeof kMagic);
    // The file could not note the folders made for it: they follow now.
    const Records& records = g_journal.records;
    WriteThrough(&g_journal.file, records.bytes, records.used);
  }
  g_journal.ownFolders = g_journal.records.count;
}

void NoteFolderMaking(const char* path) { Note(kMadeFolder, path); }

bool SaveAside(const char* path, char* savedPath) {
  char saved[kPathBufferSize];
  for (int attempt = 0; attempt < kSideNameTries; ++attempt) {
    if (!SideName(path, kSavedSuffix, attempt, saved)) return false;
    if (Sys().QueryAttributes(saved) != -1) continue;
    // Noted first: a process killed during the move leaves a record that
    // finds the file under one name or the other.
    Note(kSaved, path, saved);
    if (Sys().MoveAside(path, saved)) {
      if (savedPath != nullptr) std::strcpy(savedPath, saved);
      return true;
    }
    // Not moved: the record would find nothing to move back, or another's file.
    VoidLastNote();
    if (Sys().QueryAttributes(saved) == -1) return false;  // refused: a read-only file, or no such file
  }
  return false;
}

void NoteWorkFile(const char* work, const char* target) { Note(kWork, work, target); }

void VoidLastNote() {
  if (!g_journal.active || g_journal.records.count == 0) return;
  Records& records = g_journal.records;
  const uint32_t index = records.count - 1;
  records.bytes[records.at[index]] = kVoid;
  const UndoneMark mark = MarkFor(index);
  if (!Add(&records, reinterpret_cast<const uint8_t*>(mark.bytes), mark.length)) FatalError(kMemoryError5);
  WriteThrough(&g_journal.file, mark.bytes, mark.length);
}

void NoteWorkDiscarded() { Note(kDiscarded); }

void NoteFolderRemoving(const char* path) { Note(kRemovedFolder, path); }

void NoteFolderToRemoveAtEnd(const char* path) { Note(kRemoveAtEnd, path); }

void RollBack() {
  if (!g_journal.active) return;
  Unrestored unrestored{};
  const bool settled = Settle(g_journal.records, nullptr, &g_journal.file, &unrestored);
  CloseJournalFile();
  if (settled && RemoveJournalFile()) RemoveMadeFolders(g_journal.records, g_journal.records.count);
  ShowUnrestored(unrestored);
  EndJournal();
}

void CommitJournal() {
  if (!g_journal.active) return;
  Note(kCommitted);
  Unrestored unused{};
  const bool settled = Settle(g_journal.records, nullptr, &g_journal.file, &unused);
  CloseJournalFile();
  if (settled && RemoveJournalFile()) RemoveMadeFolders(g_journal.records, g_journal.ownFolders);
  EndJournal();
}

}  // namespace inst
