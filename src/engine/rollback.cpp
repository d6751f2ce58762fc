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

// A record as it is written: the tag byte, then each field with its zero
// byte. index counts the journal's records from 0 (what a kUndone record names).
struct Record {
  const uint8_t* bytes;
  uint32_t length;
  uint32_t index;
  uint32_t offset;  // in the file; 0 for one held in memory
};

uint8_t Tag(const Record& record) { return record.bytes[0]; }

// Field f (from 0) of record.
const char* Field(const Record& record, int f) {
  const char* field = reinterpret_cast<const char*>(record.bytes + 1);
  while (f-- > 0) field += std::strlen(field) + 1;
  return field;
}

// The length of the whole record at the start of bytes (available of them):
// 0 when it is cut short there (a process killed while it was written),
// -1 when no record starts there. The records of a journal end at either.
int32_t RecordLength(const uint8_t* bytes, uint32_t available) {
  if (available == 0) return 0;
  const int fields = FieldCount(bytes[0]);
  if (fields < 0) return -1;
  uint32_t end = 1;
  for (int f = 0; f < fields; ++f) {
    const void* zero = std::memchr(bytes + end, '\0', available - end);
    if (zero == nullptr) return 0;
    end = static_cast<uint32_t>(static_cast<const uint8_t*>(zero) - bytes) + 1;
  }
  return static_cast<int32_t>(end);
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

// Record i of records, counted from first in the journal.
Record At(const Records& records, uint32_t i, uint32_t first = 0) {
  const uint32_t end = i + 1 < records.count ? records.at[i + 1] : records.used;
  return Record{records.bytes + records.at[i], end - records.at[i], first + i, 0};
}

// ------------------------------------------------------------ reading records back

// Called for each record in turn; false stops the reading.
using Visit = bool (*)(void* context, const Record& record);

// The file is read in pieces of this size: many times the longest record
// (a tag and two paths). A longer one is none of ours: the records end there.
// Reading back takes no allocation: a rollback after memory ran out still
// has what it needs.
constexpr uint32_t kPieceSize = 32768;
uint8_t g_piece[kPieceSize];

// Visits the whole records of file from offset on, at most limit of them, in
// order; they end at a record cut short or where no record starts. Returns
// how many were visited (fewer than limit also when the file cannot be read
// or visit stopped). Leaves the file's position anywhere.
uint32_t ReadRecords(PlatformFile* file, uint64_t offset, uint32_t limit, Visit visit, void* context) {
  if (limit == 0 || !Sys().Seek(file, offset)) return 0;
  uint32_t held = 0;  // bytes in g_piece; a record cut short so far is moved to its start
  uint32_t index = 0;
  for (;;) {
    uint32_t at = 0;
    int32_t length;
    while ((length = RecordLength(g_piece + at, held - at)) > 0) {
      const Record record{g_piece + at, static_cast<uint32_t>(length), index, static_cast<uint32_t>(offset) + at};
      if (!visit(context, record)) return index;
      at += static_cast<uint32_t>(length);
      if (++index == limit) return index;
    }
    if (length < 0) return index;
    offset += at;
    held -= at;
    std::memmove(g_piece, g_piece + at, held);
    const size_t got = held < kPieceSize ? Sys().Read(file, g_piece + held, kPieceSize - held) : 0;
    if (got == 0) return index;
    held += static_cast<uint32_t>(got);
  }
}

// Where a journal's records are: the first inFile in file (after the magic),
// the rest in memory.
struct Source {
  PlatformFile* file;
  uint32_t inFile;
  const Records* memory;
};

// Visits the records of source in order; false when the file did not give
// back all its records or visit stopped.
bool Forwards(const Source& source, Visit visit, void* context) {
  if (ReadRecords(source.file, sizeof kMagic, source.inFile, visit, context) != source.inFile) return false;
  for (uint32_t i = 0; source.memory != nullptr && i < source.memory->count; ++i) {
    if (!visit(context, At(*source.memory, i, source.inFile))) return false;
  }
  return true;
}

// Records read into memory, up to limit bytes of them.
struct Loading {
  Records* records;
  uint32_t limit;
  bool tooLong;
  bool noMemory;
};

bool LoadRecord(void* context, const Record& record) {
  Loading& loading = *static_cast<Loading*>(context);
  loading.tooLong = loading.records->used + record.length > loading.limit;
  loading.noMemory = !loading.tooLong && !Add(loading.records, record.bytes, record.length);
  return !loading.tooLong && !loading.noMemory;
}

// The index a kUndone record names.
uint32_t UndoneIndex(const Record& record) {
  return static_cast<uint32_t>(std::strtoul(Field(record, 0), nullptr, 10));
}

// Newest first, the file is read in windows of whole records that fit a
// piece; the start of each is found by reading the records before it once
// more, with the starts of the last kWindowRecords of them kept in a ring.
// (Quadratic in the journal's length, in pieces of kPieceSize: a rollback of
// 20,000 files reads about 60 MB, from the system's cache.)
constexpr uint32_t kWindowRecords = 2048;
uint32_t g_starts[kWindowRecords];
uint32_t g_windowEnd;  // file offset after the last record read

bool NoteStart(void*, const Record& record) {
  g_starts[record.index % kWindowRecords] = record.offset;
  g_windowEnd = record.offset + record.length;
  return true;
}

// Visits the records of source newest first (those in memory, then the
// file's); false when the file did not give back all its records or visit
// stopped.
bool NewestFirst(const Source& source, Visit visit, void* context) {
  for (uint32_t i = source.memory != nullptr ? source.memory->count : 0; i-- > 0;) {
    if (!visit(context, At(*source.memory, i, source.inFile))) return false;
  }
  for (uint32_t end = source.inFile; end > 0;) {
    if (ReadRecords(source.file, sizeof kMagic, end, NoteStart, nullptr) != end) return false;
    uint32_t first = end > kWindowRecords ? end - kWindowRecords : 0;
    while (g_windowEnd - g_starts[first % kWindowRecords] > kPieceSize) ++first;
    const uint32_t start = g_starts[first % kWindowRecords];
    const uint32_t length = g_windowEnd - start;
    if (!Sys().Seek(source.file, start)) return false;
    for (uint32_t got = 0; got < length;) {
      const size_t read = Sys().Read(source.file, g_piece + got, length - got);
      if (read == 0) return false;
      got += static_cast<uint32_t>(read);
    }
    // The window's records, their starts now relative to it.
    uint32_t at = 0;
    for (uint32_t i = first; i < end; ++i) {
      g_starts[i % kWindowRecords] = at;
      at += static_cast<uint32_t>(RecordLength(g_piece + at, length - at));
    }
    for (uint32_t i = end; i-- > first;) {
      const uint32_t from = g_starts[i % kWindowRecords];
      const uint32_t to = i + 1 < end ? g_starts[(i + 1) % kWindowRecords] : length;
      if (!visit(context, Record{g_piece + from, to - from, i, start + from})) return false;
    }
    end = first;
  }
  return true;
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

// One journal. Its records are written to the file as they are made and read
// back from it when the run ends; only what the file does not hold is kept in
// memory: the records made before the file was (the folders made for it), or
// once there is no file or a write to it failed.
struct Journal {
  Records memory;               // the records after the first inFile
  Records own;                  // the first ownFolders records, once the file holds them
  PlatformFile* file = nullptr;  // open for reading and writing
  uint64_t end = 0;             // bytes written to the file
  uint32_t count = 0;           // records made
  uint32_t inFile = 0;          // records the file holds
  uint32_t ownFolders = 0;      // the first records: folders made for the journal file itself
  bool writing = false;         // the file holds every record made
  bool committed = false;       // kCommitted is noted
  char path[kPathBufferSize] = "";  // "" when no file was made
  bool marked = false;              // a marker names the file (journal_marker.h)
  bool active = false;
};

Journal g_journal;

// Writes bytes to file (which may be null); false when they did not all
// reach the system.
bool WriteAll(PlatformFile* file, const void* bytes, size_t length) {
  return file != nullptr && Sys().Write(file, bytes, length) == length &&
         (Sys().FlushFile == nullptr || Sys().FlushFile(file));
}

// Writes to the journal file while it holds every record; a write that fails
// ends the writing (what follows a record cut short would not be read).
bool WriteToJournalFile(const void* bytes, size_t length) {
  g_journal.writing = g_journal.writing && WriteAll(g_journal.file, bytes, length);
  if (g_journal.writing) g_journal.end += length;
  return g_journal.writing;
}

void Append(const uint8_t* record, uint32_t length) {
  if (WriteToJournalFile(record, length)) {
    ++g_journal.inFile;
  } else if (!Add(&g_journal.memory, record, length)) {
    FatalError(kMemoryError5);
  }
  ++g_journal.count;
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
  Append(record, length);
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

// Where the marks of an undo go: a file (null when none, or once a write
// failed) and, for one that is read as well, where its end is.
struct Marks {
  PlatformFile* file;
  uint64_t end;
  bool seek;
};

void MarkUndone(Marks* marks, uint32_t index) {
  const UndoneMark mark = MarkFor(index);
  if (marks->file == nullptr) return;
  const bool written = (!marks->seek || Sys().Seek(marks->file, marks->end)) &&
                       WriteAll(marks->file, mark.bytes, mark.length);
  marks->end += mark.length;
  if (!written) marks->file = nullptr;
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
bool UndoRecord(const Record& record, bool discarded, Unrestored* unrestored) {
  const char* first = Field(record, 0);
  switch (Tag(record)) {
    case kWork: {
      if (Exists(first)) return Logged(RemoveOwnFile(first), "removed", first);
      // Gone and not discarded: it became the target.
      const char* target = Field(record, 1);
      return discarded || !Exists(target) || Logged(RemoveOwnFile(target), "removed", target);
    }
    case kSaved: {
      const char* saved = Field(record, 1);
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

bool IsCommitted(const Records& records) {
  for (uint32_t i = 0; i < records.count; ++i) {
    if (Tag(At(records, i)) == kCommitted) return true;
  }
  return false;
}

// A finished run's records settled: its saved copies deleted (those whose
// move did happen), then the folders it was to remove at the end. A move
// that did not happen is marked undone by the record that follows (in a
// finished run's journal nothing else is marked), so each saved copy waits
// for the next record.
struct Committing {
  char saved[kPathBufferSize];  // the copy of the last record, "" when it is none
  uint32_t index;               // that record's
  bool settled;                 // false when a saved copy could not be deleted
};

void DeleteWaitingCopy(Committing* committing) {
  if (committing->saved[0] != '\0' && !RemoveOwnFile(committing->saved)) committing->settled = false;
  committing->saved[0] = '\0';
}

bool DeleteSavedCopy(void* context, const Record& record) {
  Committing& committing = *static_cast<Committing*>(context);
  if (Tag(record) == kUndone && UndoneIndex(record) == committing.index) committing.saved[0] = '\0';
  DeleteWaitingCopy(&committing);
  if (Tag(record) == kSaved && std::strlen(Field(record, 1)) < kPathBufferSize) {
    std::strcpy(committing.saved, Field(record, 1));
    committing.index = record.index;
  }
  return true;
}

bool RemoveFolderAtEnd(void*, const Record& record) {
  if (Tag(record) == kRemoveAtEnd) Sys().RemoveFolder(Field(record, 0));
  return true;
}

// False when something is left (a copy that could not be deleted, or records
// that could not be read back).
bool SettleCommitted(const Source& source) {
  Committing committing{};
  committing.settled = true;
  if (!Forwards(source, DeleteSavedCopy, &committing)) return false;
  DeleteWaitingCopy(&committing);
  Forwards(source, RemoveFolderAtEnd, nullptr);
  return committing.settled;
}

// Undoing, newest first. A record is passed over when it is marked undone:
// in undone's bits where given, else (a live journal, whose only marks are
// those of changes that did not happen) by the mark that follows it.
struct Undoing {
  const uint8_t* undone;
  uint32_t markedNext;  // the index the record after this one marks undone
  bool discarded;       // a kDiscarded follows, before the next kWork
  bool settled;
  Marks* marks;
  Unrestored* unrestored;
};

bool UndoStep(void* context, const Record& record) {
  Undoing& undoing = *static_cast<Undoing*>(context);
  const uint8_t tag = Tag(record);
  const bool skip = undoing.undone != nullptr ? (undoing.undone[record.index / 8] >> (record.index % 8) & 1) != 0
                                              : record.index == undoing.markedNext;
  undoing.markedNext = tag == kUndone ? UndoneIndex(record) : UINT32_MAX;
  if (tag == kDiscarded) {
    undoing.discarded = true;
    return true;
  }
  if (!skip) {
    if (UndoRecord(record, undoing.discarded, undoing.unrestored)) {
      if (FieldCount(tag) > 0 && tag != kUndone) MarkUndone(undoing.marks, record.index);
    } else if (tag != kMadeFolder) {
      undoing.settled = false;  // a folder that still holds something stays, as it may
    }
  }
  if (tag == kWork) undoing.discarded = false;
  return true;
}

// Undoes source newest first, marking what it undid; false when something is
// left (named in unrestored) or the records could not be read back.
bool Undo(const Source& source, const uint8_t* undone, Marks* marks, Unrestored* unrestored) {
  Undoing undoing{undone, UINT32_MAX, false, true, marks, unrestored};
  return NewestFirst(source, UndoStep, &undoing) && undoing.settled;
}

// The folders the records made, newest first, once more: those that held the
// journal file itself are empty only now.
void RemoveMadeFolders(const Records& records, uint32_t count) {
  for (uint32_t i = count; i-- > 0;) {
    const Record record = At(records, i);
    if (Tag(record) == kMadeFolder) Sys().RemoveFolder(Field(record, 0));
  }
}

void ShowUnrestored(const Unrestored& unrestored) {
  if (unrestored.count == 0) return;
  Sys().ShowMessageBox(g_install.MainWindow, unrestored.text, kCaption, kMbOk | kMbIconExclamation | kMbSystemModal);
}

// ------------------------------------------------------------ a killed run

// A journal of ours is far shorter (a few hundred bytes per file made).
constexpr uint32_t kJournalLimit = 256u << 20;

// What an open journal file read into memory turned out to be.
enum class Loaded {
  kRecords,   // its magic, then the records (maybe none)
  kCutShort,  // cut short before its first record: nothing to undo
  kForeign,   // none of ours: its first bytes are not the magic's (read no further), or it passes kJournalLimit
};

// Reads the records of an open journal file and closes it. Out of memory
// ends the installation (nothing has been changed yet).
Loaded LoadJournal(PlatformFile* file, Records* records) {
  uint8_t magic[sizeof kMagic];
  const size_t got = Sys().Read(file, magic, sizeof magic);
  Loaded loaded = std::memcmp(magic, kMagic, got) != 0 ? Loaded::kForeign
                  : got < sizeof kMagic                 ? Loaded::kCutShort
                                                        : Loaded::kRecords;
  Loading loading{records, kJournalLimit, false, false};
  if (loaded == Loaded::kRecords) ReadRecords(file, sizeof kMagic, UINT32_MAX, LoadRecord, &loading);
  Sys().Close(file);
  if (loading.noMemory) {
    Release(records);
    FatalError(kMemoryError5);
  }
  if (loading.tooLong) {
    Release(records);
    loaded = Loaded::kForeign;
  }
  return loaded;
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
    const Record record = At(records, i);
    const uint8_t tag = Tag(record);
    if (tag == kUndone) continue;
    for (int f = 0; f < FieldCount(tag); ++f) {
      const char* path = Field(record, f);
      if (fullPaths && path[0] != '\0' && !IsPlainFullPath(path)) return false;
    }
    if (tag == kSaved && !IsSideNameOf(Field(record, 1), Field(record, 0), kSavedSuffix)) return false;
    const char* target = tag == kWork ? Field(record, 1) : "";
    if (target[0] != '\0' && !IsSideNameOf(Field(record, 0), target, kWorkSuffix)) return false;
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
  Records records;
  const Loaded loaded = LoadJournal(file, &records);
  if (loaded == Loaded::kForeign) return Recovery::kForeign;
  if (loaded == Loaded::kCutShort) {
    if (!Sys().RemoveFile(path)) return Recovery::kLeft;
    RemoveJournalMarker(path);
    return Recovery::kSettled;
  }
  if (!RecordsHoldUp(records, fullPaths)) {
    Release(&records);
    return Recovery::kForeign;
  }
  // What an undo cut short marked undone may be anywhere before the marks.
  uint8_t* undone = static_cast<uint8_t*>(Sys().Allocate(records.count / 8 + 1));
  if (undone == nullptr) {
    Release(&records);
    FatalError(kMemoryError5);
  }
  std::memset(undone, 0, records.count / 8 + 1);
  for (uint32_t i = 0; i < records.count; ++i) {
    const Record record = At(records, i);
    const uint32_t index = Tag(record) == kUndone ? UndoneIndex(record) : UINT32_MAX;
    if (index < records.count) undone[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
  }
  const Source source{nullptr, 0, &records};
  const bool committed = IsCommitted(records);
  Marks marks{Sys().OpenAppend(path), 0, false};
  PlatformFile* append = marks.file;
  Unrestored unrestored{};
  const bool settled = committed ? SettleCommitted(source) : Undo(source, undone, &marks, &unrestored);
  if (append != nullptr) Sys().Close(append);
  const bool removed = settled && Sys().RemoveFile(path);
  if (removed) RemoveJournalMarker(path);  // before the folders: a marker never outlives its folder
  if (removed && !committed) RemoveMadeFolders(records, records.count);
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
  Release(&g_journal.memory);
  Release(&g_journal.own);
  g_journal = Journal{};
}

// Where the live journal's records are.
Source JournalSource() { return Source{g_journal.file, g_journal.inFile, &g_journal.memory}; }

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
  if (!Grow(&g_journal.memory.bytes, &g_journal.memory.capacity, 1) ||
      !Grow(&g_journal.memory.at, &g_journal.memory.atCapacity, 1)) {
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
  // The folders made for the journal file, kept to the end: they are empty
  // only once the file is gone.
  g_journal.ownFolders = g_journal.count;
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
    // The file could not note the folders made for it: they follow now.
    g_journal.writing = true;
    Records& memory = g_journal.memory;
    if (WriteToJournalFile(kMagic, sizeof kMagic) && WriteToJournalFile(memory.bytes, memory.used)) {
      // Kept for the end, without a further allocation: the folders that
      // hold the file are empty only once it is gone.
      g_journal.inFile = memory.count;
      g_journal.own = memory;
      memory = Records{};
    }
  }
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
  if (!g_journal.active || g_journal.count == 0) return;
  const UndoneMark mark = MarkFor(g_journal.count - 1);
  Append(reinterpret_cast<const uint8_t*>(mark.bytes), mark.length);
}

void NoteWorkDiscarded() { Note(kDiscarded); }

void NoteFolderRemoving(const char* path) { Note(kRemovedFolder, path); }

void NoteFolderToRemoveAtEnd(const char* path) { Note(kRemoveAtEnd, path); }

// The folders made for the journal file, once more, now that it is gone.
void RemoveOwnFolders() {
  RemoveMadeFolders(g_journal.inFile > 0 ? g_journal.own : g_journal.memory, g_journal.ownFolders);
}

// Reads the journal back newest first and undoes it.
void RollBack() {
  if (!g_journal.active) return;
  if (g_journal.committed) {  // failed while committing
    CommitJournal();
    return;
  }
  Marks marks{g_journal.writing ? g_journal.file : nullptr, g_journal.end, true};
  Unrestored unrestored{};
  const bool settled = Undo(JournalSource(), nullptr, &marks, &unrestored);
  CloseJournalFile();
  if (settled && RemoveJournalFile()) RemoveOwnFolders();
  ShowUnrestored(unrestored);
  EndJournal();
}

// Reads the journal back forwards.
void CommitJournal() {
  if (!g_journal.active) return;
  if (!g_journal.committed) Note(kCommitted);
  g_journal.committed = true;
  const bool settled = SettleCommitted(JournalSource());
  CloseJournalFile();
  if (settled && RemoveJournalFile()) RemoveOwnFolders();
  EndJournal();
}

}  // namespace inst
