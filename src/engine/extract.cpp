#include "engine/extract.h"

#include <cstdlib>
#include <cstring>

#include "format/crc16.h"
#include "format/entry.h"
#include "engine/fatal_texts.h"
#include "engine/install_record.h"
#include "format/lzh_decoder.h"
#include "engine/path_text.h"
#include "engine/payload_reader.h"
#include "engine/purge.h"
#include "engine/record_file.h"
#include "engine/record_reader.h"
#include "engine/rollback.h"
#include "engine/uninstall_record.h"
#include "platform/platform.h"
#include "core/install_state.h"
#include "core/log.h"
#include "core/reports.h"
#include "winsvc/paths.h"
#include "winsvc/windows_version.h"

namespace inst {

namespace {

constexpr uint32_t kDecodeWindow = 8192;

bool EqualIgnoringCase(const char* a, size_t length, const char* word) {
  if (std::strlen(word) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (UpperAscii(a[i]) != UpperAscii(word[i])) return false;
  }
  return true;
}

bool IsExistingFolder(const char* path) {
  const int32_t attributes = Sys().QueryAttributes(path);
  return attributes != -1 && (attributes & kAttrDirectory) != 0;
}

// The progress page is optional for a backend: a table without one shows none.
void ShowProgressFile(const char* name) {
  if (Sys().ProgressFile != nullptr) Sys().ProgressFile(name);
}
void ShowCountBar(int permille) {
  if (Sys().ProgressCount != nullptr) Sys().ProgressCount(permille);
}
void ShowBytesBar(int permille) {
  if (Sys().ProgressBytes != nullptr) Sys().ProgressBytes(permille);
}
void Pump() {
  if (Sys().PumpMessages != nullptr) Sys().PumpMessages();
}

// Per mille of the distribution's unpacked bytes done; a distribution with
// nothing to unpack is all done.
int BytesPermille(uint64_t done) {
  const uint32_t total = g_install.Header.TotalUnpackedSize;
  if (total == 0) return 1000;
  const double permille = 1000.0 * static_cast<double>(done) / static_cast<double>(total);
  return permille >= 1000.0 ? 1000 : static_cast<int>(permille);
}

// The page follows the clock, not the entries: it is brought up to date at
// checkpoints (an entry's end, and between the reads and windows of its
// contents) but at most once per kProgressIntervalMs, so that thousands of
// small files do not cost a round of window messages each, while Cancel is
// still answered in the middle of a large one. An update shows the entry in
// work and both bars as they stand, setting only what changed; the last
// entry's update always comes, so the page ends on the same values as one
// updated after every entry.
constexpr uint32_t kProgressIntervalMs = 50;

struct Pace {
  bool updated;        // the page was brought up to date at least once
  uint32_t updatedAt;  // TickCount at the last update
  const char* name;    // the entry in work, until the page shows it
  int count;           // entries handled before the one in work, per mille
  int shownCount;      // what the bars show; -1 before the first update
  int shownBytes;
};
Pace g_pace;

// Brings the page up to date; done: the unpacked bytes handled so far.
void UpdateProgress(uint64_t done) {
  if (g_pace.name != nullptr) ShowProgressFile(g_pace.name);
  g_pace.name = nullptr;
  if (g_pace.count != g_pace.shownCount) ShowCountBar(g_pace.shownCount = g_pace.count);
  const int bytes = BytesPermille(done);
  if (bytes != g_pace.shownBytes) ShowBytesBar(g_pace.shownBytes = bytes);
  Pump();
}

// A checkpoint: an update when the last one is kProgressIntervalMs old (or
// at every checkpoint on a system without a clock).
void PaceProgress(uint64_t done) {
  if (Sys().TickCount != nullptr) {
    const uint32_t now = Sys().TickCount();
    if (g_pace.updated && now - g_pace.updatedAt < kProgressIntervalMs) return;
    g_pace.updatedAt = now;
  }
  g_pace.updated = true;
  UpdateProgress(done);
}

// Puts a copy of path at the front of g_install.InstalledFiles when it names
// a DLL: the list is read only by the search for earlier copies of the DLLs
// (pages/further_pages.h), and it lives to the end of the process, so that
// 20,000 other files would hold some 2 MB there for nothing.
void CollectPath(const char* path) {
  const size_t length = std::strlen(path);
  if (length < 4 || !EqualIgnoringCase(path + length - 4, 4, ".dll")) return;
  auto* node = static_cast<InstalledFile*>(Sys().Allocate(sizeof(InstalledFile)));
  char* copy = static_cast<char*>(Sys().Allocate(length + 1));
  if (node == nullptr || copy == nullptr) {
    std::free(node);
    std::free(copy);
    FatalError(kMemoryError5);
  }
  std::memcpy(copy, path, length + 1);
  node->path = copy;
  node->next = g_install.InstalledFiles;
  g_install.InstalledFiles = node;
}

// The file name of an entry name: the text after its last separator.
const char* BaseName(const char* name) {
  const char* base = name;
  for (const char* p = name; *p != '\0'; ++p) {
    if (IsSeparator(*p)) base = p + 1;
  }
  return base;
}

// ------------------------------------------------------------ the work file
//
// An entry's contents go into a work file while they are read, decoded and
// checked, in bounded buffers. Where nothing stands at the target, the work
// file is the target itself, created new: no second name to look up and no
// move, which counts where names are matched without regard to letter case
// (each missing name costs a search of its folder). Where something stands
// at the target, the work file lies beside it, and the target is replaced
// only when both checksums have passed and every byte has reached the work
// file. A report that ends the process removes the work file first
// (SetEndCleanup), then rolls back what the run changed (engine/rollback.h),
// so neither a damaged entry nor a full disk leaves a partial installation
// behind.

// A work file is created only where nothing stands yet, so a file of the
// user's (or an entry of this distribution) that happens to bear the name is
// never truncated and no link there is followed. Beside a target, the next
// name is tried instead: "x.~in", "x.~in1" .. "x.~in9", or "~setup.~in",
// "~setup1.~in" .. in the target's folder when the suffix does not fit a path
// (kWorkSuffix).

char g_workPath[kPathBufferSize];
PlatformFile* g_workFile = nullptr;
bool g_workExists = false;
bool g_workReadOnly = false;  // marked read-only while open: writable again before it is deleted

void DiscardWorkFile() {
  if (g_workFile != nullptr) Sys().Close(g_workFile);
  g_workFile = nullptr;
  if (g_workExists) {
    NoteWorkDiscarded();
    if (g_workReadOnly) Sys().ChangeAttributes(g_workPath, kAttrArchive);
    Sys().RemoveFile(g_workPath);
  }
  g_workExists = false;
  g_workReadOnly = false;
}

// Creates the work file for target, where nothing stood a moment ago,
// noted in the journal first as a file made in place; null when it could
// not be created. (The journal's note comes before the file: a note found
// after a killed run removes the file. Only a missing name is noted, so the
// note never stands for a file of someone else's.)
PlatformFile* CreateInPlace(const char* target) {
  std::strcpy(g_workPath, target);
  NoteWorkFile(g_workPath, "");
  if (PlatformFile* file = Sys().CreateNew(g_workPath)) return file;
  VoidLastNote();
  return nullptr;
}

// Creates the work file beside target under the first free name, and notes
// it in the journal; null when none could be created (the last error is the
// last attempt's).
PlatformFile* CreateWorkFile(const char* target) {
  for (int attempt = 0; attempt < kSideNameTries; ++attempt) {
    if (!SideName(target, kWorkSuffix, attempt, g_workPath)) return nullptr;
    if (Sys().QueryAttributes(g_workPath) != -1) continue;
    NoteWorkFile(g_workPath, target);
    if (PlatformFile* file = Sys().CreateNew(g_workPath)) return file;
    VoidLastNote();
  }
  return nullptr;
}

// Ends the installation with text after removing the work file.
[[noreturn]] void Fail(const char* text) {
  DiscardWorkFile();
  FatalError(text);
}

// ------------------------------------------------------------ one entry

constexpr uint32_t kInputSize = 128 * 1024;  // packed bytes at hand
constexpr uint32_t kLookAhead = 64 * 1024;   // packed bytes before each window, while the entry has them
constexpr uint32_t kOutputSize = 64 * 1024;  // unpacked bytes written at once: whole windows
static_assert(kOutputSize % kDecodeWindow == 0, "the output buffer holds whole windows");

// The buffers of one extraction, made once.
struct Work {
  uint8_t* crcTable;
  uint8_t* input;
  uint8_t* output;
};

// What the extraction holds while it runs; a fatal end releases it all
// (AbandonExtraction), so that nothing outlives a report that ends the
// process -- least of all a half-written work file.
Work g_work{};
LzhDecoder* g_decoder = nullptr;

void ReleaseBuffers() {
  std::free(g_work.input);
  std::free(g_work.output);
  std::free(g_work.crcTable);
  g_work = Work{};
}

void AbandonExtraction() {
  DiscardWorkFile();
  ForgetPurge();
  DestroyDecoder(&g_decoder);
  ReleaseBuffers();
  DropHeldRecordLines();
  RollBack();
}

// A failure of the file system met while the entry was still being read; it
// is reported only after the entry's checks, which come first.
enum class Deferred { kNone, kFolder, kCreate, kWrite };

// The entry in progress.
struct EntryWork {
  const EntryRecord* entry;
  const Work* work;
  uint32_t packedLeft;  // content bytes not yet read
  bool cutShort;        // the payload ended before PackedSize bytes
  uint16_t packedCrc;
  uint16_t contentCrc;
  Deferred deferred;
  uint32_t folderErrorCode;  // the last error of a folder that could not be made
};

// Reads up to want more content bytes to `to`; returns how many arrived.
uint32_t ReadContents(EntryWork* e, uint8_t* to, uint32_t want) {
  if (want > e->packedLeft) want = e->packedLeft;
  if (want == 0 || e->cutShort) return 0;
  const uint32_t got = ReadPayload(to, want);
  e->packedCrc = Crc16Update(e->work->crcTable, e->packedCrc, to, got);
  e->packedLeft -= got;
  if (got < want) e->cutShort = true;
  return got;
}

// Sends unpacked bytes to the work file, if one is open; a failed write
// removes it and is reported after the checks.
void Emit(EntryWork* e, const uint8_t* bytes, uint32_t length) {
  if (g_workFile == nullptr || length == 0) return;
  if (Sys().Write(g_workFile, bytes, length) != length) {
    DiscardWorkFile();
    e->deferred = Deferred::kWrite;
  }
}

// Reads the rest of the contents, checking them only. done: the unpacked
// bytes handled so far, where the byte bar stands meanwhile.
void DrainContents(EntryWork* e, uint64_t done) {
  while (e->packedLeft > 0 && !e->cutShort) {
    ReadContents(e, e->work->input, kInputSize);
    PaceProgress(done);
  }
}

// Stored and delete entries: the contents are the file. doneBefore: unpacked
// bytes of the entries before this one.
void CopyContents(EntryWork* e, uint64_t doneBefore) {
  while (e->packedLeft > 0 && !e->cutShort) {
    const uint32_t got = ReadContents(e, e->work->input, kInputSize);
    e->contentCrc = Crc16Update(e->work->crcTable, e->contentCrc, e->work->input, got);
    Emit(e, e->work->input, got);
    PaceProgress(doneBefore + (e->entry->PackedSize - e->packedLeft));
  }
}

// Decodes a packed entry in windows of 8192 bytes, with a progress
// checkpoint between windows, and reads the rest of its contents whether decoding
// worked or not (a damaged PackedCrc is reported before a failed decoding).
// doneBefore: unpacked bytes of the entries before this one. False when the
// decoder could not be made or failed.
bool DecodeContents(EntryWork* e, uint64_t doneBefore) {
  const Work& work = *e->work;
  const EntryRecord& entry = *e->entry;
  int result = CreateDecoder(&g_decoder) < 0 ? kLzhNoMemory : kLzhOk;
  LzhDecoder* const decoder = g_decoder;
  uint32_t at = 0;      // next unread byte of the input buffer
  uint32_t filled = 0;  // bytes in the input buffer
  uint32_t produced = 0;  // bytes in the output buffer
  uint32_t remaining = entry.UnpackedSize;
  while (result == kLzhOk && remaining > 0) {
    if (filled - at < kLookAhead && e->packedLeft > 0 && !e->cutShort) {
      std::memmove(work.input, work.input + at, filled - at);
      filled -= at;
      at = 0;
      filled += ReadContents(e, work.input + filled, kInputSize - filled);
    }
    const uint32_t window = remaining < kDecodeWindow ? remaining : kDecodeWindow;
    ByteRange input{work.input + at, work.input + filled, 0};
    ByteRange output{work.output + produced, work.output + produced + window, 0};
    result = DecodeChunk(decoder, &input, &output);
    at = static_cast<uint32_t>(input.next - work.input);
    // The look-ahead ran dry while the entry still had contents: the window
    // was decoded from zero fill in their place.
    if (result == kLzhOk && decoder->fillBits > 0 && e->packedLeft > 0) result = kLzhPastEnd;
    e->contentCrc = Crc16Update(work.crcTable, e->contentCrc, work.output + produced, window);
    produced += window;
    remaining -= window;
    if (result == kLzhOk && (produced == kOutputSize || remaining == 0)) {
      Emit(e, work.output, produced);
      produced = 0;
    }
    if (remaining == 0) break;
    PaceProgress(doneBefore + (entry.UnpackedSize - remaining));
  }
  DestroyDecoder(&g_decoder);
  DrainContents(e, doneBefore + entry.UnpackedSize);
  return result == kLzhOk;
}

// Reads, checks and installs (or skips) one entry whose record was read.
void InstallEntry(const EntryRecord& entry, const Work& work, uint64_t doneBefore, const ExtractOptions& options,
                  char (&lastFolder)[kPathBufferSize]) {
  const bool selected = g_install.ComponentSelected[entry.FolderIndex] != 0;
  const char* workingFolder = g_install.DestFolders[entry.FolderIndex];
  const bool isDelete = entry.Method == kMethodDelete;
  EntryWork e{&entry, &work, entry.PackedSize, false, 0, 0, Deferred::kNone, 0};
  const bool purged = selected && ((options.PurgeMask >> entry.FolderIndex) & 1u) != 0 &&
                      entry.EntryName[0] != '\0' && workingFolder[0] != '\0';

  // Where a written entry goes. An empty destination folder would put the
  // file at the root of the current drive.
  char target[kPathBufferSize];
  char folder[kPathBufferSize];
  bool targetFits = false;
  bool skipForeignDriver = false;
  bool keepExisting = false;  // KeepNewer found a later file at the target
  bool inPlace = false;       // the work file is the target itself
  bool replacing = false;     // an earlier file stood at the target
  if (selected && workingFolder[0] != '\0') {
    targetFits = JoinPath(workingFolder, entry.EntryName, target);
  }
  if (targetFits && !isDelete) {
    std::strcpy(folder, target);
    char* lastSeparator = nullptr;
    for (char* p = folder; *p != '\0'; ++p) {
      if (IsSeparator(*p)) lastSeparator = p;
    }
    if (lastSeparator != nullptr) *lastSeparator = '\0';
    skipForeignDriver = options.DriverFolderFilter && IsForeignDriverFolder(folder) && !IsExistingFolder(folder);
    if (!skipForeignDriver) {
      // The folder is made before the contents are read (the work file needs
      // it); the same folder as the entry before is not asked for again.
      Sys().SetLastErrorCode(0);
      if (std::strcmp(folder, lastFolder) != 0) {
        if (MakeDirectoryPath(folder, options.KeepRecord ? NoteAndRecordFolder : NoteFolderMaking)) {
          std::strcpy(lastFolder, folder);
        } else {
          e.deferred = Deferred::kFolder;
          e.folderErrorCode = Sys().GetLastErrorCode();
          lastFolder[0] = '\0';
        }
      }
      // Where nothing stands, the target is the work file. What stands there
      // is kept (a later file under KeepNewer) or moved aside to a saved
      // copy, to come back if the run does not finish. A folder, or a file
      // that cannot be moved (read-only), stops the entry.
      const int32_t existing = e.deferred == Deferred::kNone ? Sys().QueryAttributes(target) : -1;
      if (existing == -1 && e.deferred == Deferred::kNone) {
        Sys().SetLastErrorCode(0);
        g_workFile = CreateInPlace(target);
        inPlace = g_workFile != nullptr;
        if (!inPlace) e.deferred = Deferred::kCreate;
      } else if (existing != -1) {
        replacing = true;
        int64_t time = 0;
        if (options.KeepNewer && Sys().GetWriteTime(target, &time) &&
            static_cast<int32_t>(time) > static_cast<int32_t>(entry.FileTime)) {
          keepExisting = true;
        } else if ((existing & kAttrDirectory) != 0 || !SaveAside(target)) {
          e.deferred = Deferred::kCreate;
        }
      }
      if (e.deferred == Deferred::kNone && !keepExisting && !inPlace) {  // beside what was moved aside
        Sys().SetLastErrorCode(0);
        g_workFile = CreateWorkFile(target);
        if (g_workFile == nullptr) e.deferred = Deferred::kCreate;
      }
      g_workExists = g_workFile != nullptr;
    }
  }

  bool decoded = true;
  if (!selected) {
    DrainContents(&e, doneBefore);
  } else if (entry.Method == kMethodStored || isDelete) {
    CopyContents(&e, doneBefore);
  } else {
    decoded = DecodeContents(&e, doneBefore);
  }
  // A file keeps the time of writing and stays writable unless it carries a
  // time of its own. Stamped through the open file where the system allows
  // (else by path once it is in place); failures are of no consequence.
  const bool ownTime = entry.FileTime != 0;
  const bool readOnly = ownTime && (entry.FileMode & kModeOwnerWrite) == 0;
  bool timesSet = false;
  if (g_workFile != nullptr && ownTime && Sys().SetOpenFileTimes != nullptr) {
    timesSet = Sys().SetOpenFileTimes(g_workFile, entry.FileTime);
  }
  if (g_workFile != nullptr && readOnly && Sys().SetOpenFileReadOnly != nullptr) {
    g_workReadOnly = Sys().SetOpenFileReadOnly(g_workFile);
  }
  const bool readOnlySet = g_workReadOnly;
  if (g_workFile != nullptr) {
    const bool closed = Sys().Close(g_workFile);
    g_workFile = nullptr;
    if (!closed) {
      DiscardWorkFile();
      e.deferred = Deferred::kWrite;
    }
  }

  if (e.cutShort) Fail(kCorruptedFiles3);
  if (e.packedCrc != entry.PackedCrc) Fail(kCorruptedFiles4);
  if (!selected) return;
  if (!decoded) Fail("Decompression error (err=1).");
  if (e.contentCrc != entry.ContentCrc) Fail("Corrupted installation file(s) (err=5).");

  // The entry is sound. Now the order of the installer's steps: the target
  // is settled before anything is purged, so that a refused target leaves
  // the destination untouched.
  if (workingFolder[0] == '\0') {
    DiscardWorkFile();
    Sys().SetLastErrorCode(0);
    FatalSystemError("Can't create directory (err=4).");
  }
  if (!targetFits && !isDelete) Fail("Can't create file (err=5).");

  // A file made in place is there already: the purge must pass over it.
  if (inPlace && options.PurgeMask != 0) NotePurgeWritten(target);
  if (purged) PurgeNamedFiles(entry.FolderIndex, workingFolder, BaseName(entry.EntryName));

  if (isDelete) {
    // A target too long for a path cannot exist: nothing to delete. A file
    // goes to a saved copy (a read-only one stays); an empty folder goes.
    const int32_t existing = targetFits ? Sys().QueryAttributes(target) : -1;
    if (existing != -1 && (existing & kAttrDirectory) == 0) {
      if (SaveAside(target)) LogEventLine(LogEvent::kFilePurged, target);
    } else if (existing != -1) {
      NoteFolderRemoving(target);
      if (Sys().RemoveFolder(target)) {
        lastFolder[0] = '\0';  // it may have been the folder made last
      } else {
        VoidLastNote();
        NoteFolderToRemoveAtEnd(target);
      }
    }
    return;
  }
  if (skipForeignDriver) return;

  if (e.deferred == Deferred::kFolder) {
    Sys().SetLastErrorCode(e.folderErrorCode);
    FatalSystemError("Can't create directory (err=4).");
  }
  if (keepExisting) {
    LogEventLine(LogEvent::kFileSkipped, target);
    ShowMessage(kMbOk | kMbIconExclamation | kMbSystemModal, "Error - won't overwrite existing, newer file  %s",
                target);
    return;
  }
  if (e.deferred == Deferred::kCreate) Fail("Can't create file (err=5).");
  if (e.deferred == Deferred::kWrite) Fail("Can't write file (err=6).");
  if (options.KeepRecord) {
    int64_t time = entry.FileTime;
    if (!ownTime && !Sys().GetWriteTime(g_workPath, &time)) time = 0;
    RecordFile(target, entry.UnpackedSize, time, entry.ContentCrc, replacing);
  }
  Sys().SetLastErrorCode(0);
  if (!inPlace && !Sys().MoveReplacing(g_workPath, target)) Fail("Can't create file (err=5).");
  g_workExists = false;
  g_workReadOnly = false;
  LogEventLine(replacing ? LogEvent::kFileReplaced : LogEvent::kFileWritten, target);
  if (options.PurgeMask != 0) NotePurgeWritten(target);

  // The work file was new, so it is writable already: only what the open
  // file could not take is left to do.
  if (ownTime && !timesSet) Sys().SetFileTimes(target, entry.FileTime);
  if (readOnly && !readOnlySet) {
    const int32_t attributes = Sys().QueryAttributes(target);
    if (attributes != -1) Sys().ChangeAttributes(target, static_cast<uint32_t>(attributes) | kAttrReadOnly);
  }

  if (options.CollectPaths) CollectPath(target);
}

}  // namespace

int ExtractFiles(const ExtractOptions& asked) {
  // The record lives in folder 0: a run that writes nothing there makes no
  // folder for it.
  ExtractOptions options = asked;
  options.KeepRecord = asked.KeepRecord && g_install.ComponentSelected[0] != 0;
  SetEndCleanup(AbandonExtraction);
  if (options.KeepRecord) FindMissingFolders();
  BeginJournal();
  if (options.MergeRecord) MergeInstallRecordBefore();
  if (options.KeepRecord) {
    if (!BeginRecord()) Fail("Can't write file (err=6).");
    HoldRecordLines();
  }
  Work& work = g_work;
  work.crcTable = MakeCrc16Table();
  if (work.crcTable == nullptr) FatalError(kInsufficientMemory3);
  if (Sys().ProgressBegin != nullptr) Sys().ProgressBegin(".. Installing files ..");

  const uint32_t count = g_install.Header.FileCount;
  const uint32_t total = g_install.Header.TotalUnpackedSize;
  if (count > 0) {
    work.input = static_cast<uint8_t*>(Sys().Allocate(kInputSize));
    work.output = static_cast<uint8_t*>(Sys().Allocate(kOutputSize));
    if (work.input == nullptr || work.output == nullptr) FatalError(kMemoryError3);
  }
  // Every purged tree is indexed before the first file is written
  // (NotePurgeWritten).
  for (int i = 0; i < kFolderCount && count > 0; ++i) {
    const char* folder = g_install.DestFolders[i];
    if (((options.PurgeMask >> i) & 1u) != 0 && g_install.ComponentSelected[i] != 0 && folder[0] != '\0') {
      IndexPurgedFolder(i, folder);
    }
  }
  char lastFolder[kPathBufferSize] = "";
  uint64_t done = 0;  // unpacked bytes of the entries handled so far
  g_pace = Pace{};  // set field by field: an initialiser list would be a copy in .data
  g_pace.shownCount = g_pace.shownBytes = -1;
  for (uint32_t k = 0; k < count; ++k) {
    EntryRecord entry;
    ReadEntryRecord(work.crcTable, &entry);
    // The header's total bounds every entry: a record that claims more than
    // is left of it is damaged (and would otherwise decode without end).
    if (entry.UnpackedSize > total - done) FatalError(kCorruptedRecord);
    g_pace.name = entry.EntryName;
    // In double, exact here (k < count < 2^32), with no 64-bit division helper.
    g_pace.count = static_cast<int>(1000.0 * k / count);
    InstallEntry(entry, work, done, options, lastFolder);
    if (options.EntryDone != nullptr) options.EntryDone(entry);

    done += entry.UnpackedSize;
    if (k + 1 == count) {
      UpdateProgress(done);
    } else {
      PaceProgress(done);
    }
  }
  ReleaseBuffers();
  ForgetPurge();
  Pump();
  if (g_install.ExpressMode == 0) Sys().SleepMs(250);
  if (options.KeepRecord && !WriteHeldRecordLines()) Fail("Can't write file (err=6).");
  if (options.MergeRecord) MergeInstallRecordAfter();
  // Every file is in place: the saved copies go, and what follows (a Cancel
  // on a later page, the program group) no longer undoes the files.
  CommitJournal();
  SetEndCleanup(nullptr);
  if (options.KeepRecord) {
    CountSharedDlls();
    CompactRecord();
  }
  if (Sys().ProgressEnd != nullptr) Sys().ProgressEnd();
  return kPageNext;
}

bool IsForeignDriverFolder(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  const size_t length = std::strlen(path);
  // The last two separators; the first character is never taken as one.
  size_t last = 0;
  size_t beforeLast = 0;
  for (size_t i = length - 1; i > 0; --i) {
    if (!IsSeparator(path[i])) continue;
    if (last == 0) {
      last = i;
    } else {
      beforeLast = i;
      break;
    }
  }
  if (beforeLast == 0) return false;
  if (!EqualIgnoringCase(path + beforeLast + 1, last - beforeLast - 1, "drivers")) return false;
  return IsForeignReleaseFolder(path + last + 1, GatherWindowsFacts());
}

}  // namespace inst
