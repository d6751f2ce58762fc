#include "archive/extract.h"

#include <cstdlib>
#include <cstring>

#include "archive/crc16.h"
#include "archive/entry.h"
#include "archive/install_record.h"
#include "archive/lzh_decoder.h"
#include "archive/payload_reader.h"
#include "platform/platform.h"
#include "core/install_state.h"
#include "core/reports.h"
#include "winsvc/paths.h"
#include "winsvc/windows_version.h"

namespace inst {

namespace {

constexpr const char kCorruptedRecord[] = "Corrupted installation file(s) (err=6).";
constexpr size_t kMaxPathLength = kPathBufferSize - 1;  // 259 characters
constexpr uint32_t kDecodeWindow = 8192;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (Upper(*a) != Upper(*b)) return false;
  }
  return *a == *b;
}

bool EqualIgnoringCase(const char* a, size_t length, const char* word) {
  if (std::strlen(word) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (Upper(a[i]) != Upper(word[i])) return false;
  }
  return true;
}

// folder + a separator (unless folder ends in one) + name into out; false when
// the result would pass kMaxPathLength.
bool JoinPath(const char* folder, const char* name, char (&out)[kPathBufferSize]) {
  const size_t folderLength = std::strlen(folder);
  const bool addSeparator = folderLength > 0 && !IsSeparator(folder[folderLength - 1]);
  const size_t nameLength = std::strlen(name);
  const size_t total = folderLength + (addSeparator ? 1 : 0) + nameLength;
  if (total > kMaxPathLength) return false;
  std::memcpy(out, folder, folderLength);
  size_t at = folderLength;
  if (addSeparator) out[at++] = '\\';
  std::memcpy(out + at, name, nameLength + 1);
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

// Reads and checks one record. Everything that makes the record unusable --
// a damaged checksum, a name that is not a plain relative path, a folder
// index outside the tables, stored or delete contents whose two sizes differ
// -- is refused here, before any content is read or anything is written.
void ReadEntryRecord(const uint8_t* crcTable, EntryRecord* entry) {
  uint8_t record[kMaxRecordLength];
  if (ReadPayload(record, 4) != 4) FatalError("Corrupted installation file(s) (err=1).");
  const uint32_t length = PeekRecordLength(record);
  if (!IsValidRecordLength(length)) FatalError("Corrupted installation file(s) (err=1).");
  if (ReadPayload(record + 4, length - 4) != length - 4) FatalError("Corrupted installation file(s) (err=2).");
  const uint16_t stored = static_cast<uint16_t>(record[entry_offset::kRecordCrc] |
                                                (record[entry_offset::kRecordCrc + 1] << 8));
  if (ComputeRecordCrc(crcTable, record, length) != stored) FatalError(kCorruptedRecord);
  if (DecodeEntryRecord(record, length, entry) != EntryDecodeResult::kOk) FatalError(kCorruptedRecord);
  if (entry->FolderIndex >= kEntryFolderCount) FatalError(kCorruptedRecord);
  if (!IsSafeEntryName(entry->EntryName)) FatalError(kCorruptedRecord);
  if ((entry->Method == kMethodStored || entry->Method == kMethodDelete) &&
      entry->PackedSize != entry->UnpackedSize) {
    FatalError(kCorruptedRecord);
  }
}

// Decodes a packed entry in windows of 8192 bytes, moving the byte bar
// between windows. doneBefore: unpacked bytes of the entries before this one.
void Decode(const EntryRecord& entry, uint8_t* packed, uint8_t* unpacked, uint64_t doneBefore) {
  LzhDecoder* decoder = nullptr;
  if (CreateDecoder(&decoder) < 0) FatalError("Decompression error (err=1).");
  ByteRange input{packed, packed + entry.PackedSize, 0};
  uint8_t* position = unpacked;
  uint32_t remaining = entry.UnpackedSize;
  int result = kLzhOk;
  while (remaining > 0) {
    const uint32_t window = remaining < kDecodeWindow ? remaining : kDecodeWindow;
    ByteRange output{position, position + window, 0};
    result = DecodeChunk(decoder, &input, &output);
    position += window;
    remaining -= window;
    if (remaining == 0) break;
    ShowBytesBar(BytesPermille(doneBefore + (entry.UnpackedSize - remaining)));
    if (result < 0) break;
  }
  DestroyDecoder(&decoder);
  if (result < 0) FatalError("Decompression error (err=1).");
}

// Puts a copy of path at the front of g_install.InstalledFiles.
void CollectPath(const char* path) {
  const size_t length = std::strlen(path);
  auto* node = static_cast<InstalledFile*>(Sys().Allocate(sizeof(InstalledFile)));
  char* copy = static_cast<char*>(Sys().Allocate(length + 1));
  if (node == nullptr || copy == nullptr) {
    std::free(node);
    std::free(copy);
    FatalError("Memory allocation error (err=5).");
  }
  std::memcpy(copy, path, length + 1);
  node->path = copy;
  node->next = g_install.InstalledFiles;
  g_install.InstalledFiles = node;
}

// Writes one file (every method but delete). target: the full path.
void WriteEntry(const EntryRecord& entry, const uint8_t* contents, const char* target,
                const ExtractOptions& options) {
  char folder[kPathBufferSize];
  std::strcpy(folder, target);
  char* lastSeparator = nullptr;
  for (char* p = folder; *p != '\0'; ++p) {
    if (IsSeparator(*p)) lastSeparator = p;
  }
  if (lastSeparator != nullptr) *lastSeparator = '\0';

  if (options.DriverFolderFilter && IsForeignDriverFolder(folder) && !IsExistingFolder(folder)) return;

  Sys().SetLastErrorCode(0);
  if (!MakeDirectoryPath(folder)) FatalSystemError("Can't create directory (err=4).");

  if (options.KeepNewer) {
    int64_t existing = 0;
    if (Sys().GetWriteTime(target, &existing) &&
        static_cast<int32_t>(existing) > static_cast<int32_t>(entry.FileTime)) {
      ShowMessage(kMbOk | kMbIconExclamation | kMbSystemModal, "Error - won't overwrite existing, newer file  %s",
                  target);
      return;
    }
  }

  Sys().SetLastErrorCode(0);
  PlatformFile* file = Sys().CreateForWrite(target);
  if (file == nullptr) FatalError("Can't create file (err=5).");
  const size_t written = Sys().Write(file, contents, entry.UnpackedSize);
  Sys().Close(file);
  if (written != entry.UnpackedSize) FatalError("Can't write file (err=6).");

  // A file keeps the time of writing and stays writable unless it carries a
  // time of its own; failures here are of no consequence.
  if (entry.FileTime != 0) {
    Sys().SetFileTimes(target, entry.FileTime);
    const int32_t attributes = Sys().QueryAttributes(target);
    if (attributes != -1) {
      const uint32_t word = static_cast<uint32_t>(attributes);
      Sys().ChangeAttributes(target, (entry.FileMode & kModeOwnerWrite) ? (word & ~uint32_t{kAttrReadOnly})
                                                                         : (word | kAttrReadOnly));
    }
  }

  if (options.CollectPaths) CollectPath(target);
}

// The file name of an entry name: the text after its last separator.
const char* BaseName(const char* name) {
  const char* base = name;
  for (const char* p = name; *p != '\0'; ++p) {
    if (IsSeparator(*p)) base = p + 1;
  }
  return base;
}

// Installs (or skips) one checked entry whose contents stand in packed.
void InstallEntry(const EntryRecord& entry, uint8_t* packed, uint8_t* unpacked, uint64_t doneBefore,
                  const uint8_t* crcTable, const ExtractOptions& options) {
  if (g_install.ComponentSelected[entry.FolderIndex] == 0) return;
  const char* workingFolder = g_install.DestFolders[entry.FolderIndex];

  if (entry.Method == kMethodStored || entry.Method == kMethodDelete) {
    std::memcpy(unpacked, packed, entry.UnpackedSize);
  } else {
    Decode(entry, packed, unpacked, doneBefore);
  }
  if (Crc16Update(crcTable, 0, unpacked, entry.UnpackedSize) != entry.ContentCrc) {
    FatalError("Corrupted installation file(s) (err=5).");
  }

  // The target is settled before anything is purged, so that a refused
  // target leaves the destination untouched. An empty destination folder
  // would put the file at the root of the current drive.
  if (workingFolder[0] == '\0') {
    Sys().SetLastErrorCode(0);
    FatalSystemError("Can't create directory (err=4).");
  }
  char target[kPathBufferSize];
  const bool targetFits = JoinPath(workingFolder, entry.EntryName, target);
  if (!targetFits && entry.Method != kMethodDelete) FatalError("Can't create file (err=5).");

  if (((options.PurgeMask >> entry.FolderIndex) & 1u) != 0 && entry.EntryName[0] != '\0') {
    DeleteNamedFiles(workingFolder, BaseName(entry.EntryName));
  }

  if (entry.Method == kMethodDelete) {
    // A target too long for a path cannot exist: nothing to delete.
    if (targetFits) {
      Sys().RemoveFile(target);
      Sys().RemoveFolder(target);
    }
    return;
  }
  WriteEntry(entry, unpacked, target, options);
}

}  // namespace

int ExtractFiles(const ExtractOptions& options) {
  if (options.MergeRecord) MergeInstallRecordBefore();
  uint8_t* crcTable = MakeCrc16Table();
  if (crcTable == nullptr) FatalError("Insufficient memory (err=3).");
  if (Sys().ProgressBegin != nullptr) Sys().ProgressBegin(".. Installing files ..");

  const uint32_t count = g_install.Header.FileCount;
  uint64_t done = 0;  // unpacked bytes of the entries handled so far
  for (uint32_t k = 0; k < count; ++k) {
    EntryRecord entry;
    ReadEntryRecord(crcTable, &entry);
    ShowProgressFile(entry.EntryName);

    // At least one byte each: an empty entry is no reason to report memory.
    auto* packed = static_cast<uint8_t*>(Sys().Allocate(entry.PackedSize > 0 ? entry.PackedSize : 1));
    auto* unpacked = static_cast<uint8_t*>(Sys().Allocate(entry.UnpackedSize > 0 ? entry.UnpackedSize : 1));
    if (packed == nullptr || unpacked == nullptr) {
      std::free(packed);
      std::free(unpacked);
      FatalError("Memory allocation error (err=3).");
    }
    if (ReadPayload(packed, entry.PackedSize) != entry.PackedSize) {
      FatalError("Corrupted installation file(s) (err=3).");
    }
    if (Crc16Update(crcTable, 0, packed, entry.PackedSize) != entry.PackedCrc) {
      FatalError("Corrupted installation file(s) (err=4).");
    }
    InstallEntry(entry, packed, unpacked, done, crcTable, options);
    std::free(packed);
    std::free(unpacked);

    ShowCountBar(static_cast<int>(1000ull * k / count));
    done += entry.UnpackedSize;
    ShowBytesBar(BytesPermille(done));
    Pump();
  }

  std::free(crcTable);
  Pump();
  if (g_install.ExpressMode == 0) Sys().SleepMs(250);
  if (options.MergeRecord) MergeInstallRecordAfter();
  if (Sys().ProgressEnd != nullptr) Sys().ProgressEnd();
  return kPageNext;
}

void DeleteNamedFiles(const char* folder, const char* name) {
  if (folder == nullptr || folder[0] == '\0' || name == nullptr) return;
  const int32_t attributes = Sys().QueryAttributes(folder);
  if (attributes == -1) return;
  const uint32_t word = static_cast<uint32_t>(attributes);
  if ((word & (kAttrSystem | kAttrHidden)) == (kAttrSystem | kAttrHidden)) return;
  if ((word & kAttrDirectory) == 0) return;

  char pattern[kPathBufferSize];
  if (!JoinPath(folder, "*.*", pattern)) return;
  FoundFile found;
  PlatformFind* listing = Sys().ListFirst(pattern, &found);
  if (listing == nullptr) return;
  do {
    const char* entryName = found.longName;
    if (entryName[0] == '\0') break;
    if (std::strcmp(entryName, ".") == 0 || std::strcmp(entryName, "..") == 0) continue;
    // Children whose path would not fit a path buffer are out of reach (this
    // also bounds the depth of the walk through looping links).
    char child[kPathBufferSize];
    if (!JoinPath(folder, entryName, child)) continue;
    if (EqualIgnoringCase(entryName, name)) {
      Sys().RemoveFile(child);
    } else {
      DeleteNamedFiles(child, name);
    }
  } while (Sys().ListNext(listing, &found));
  Sys().ListClose(listing);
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
