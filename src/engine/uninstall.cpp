#include "engine/uninstall.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/text_or_end.h"
#include "engine/path_text.h"
#include "engine/record_file.h"
#include "engine/registration.h"
#include "format/crc16.h"
#include "platform/file_time.h"
#include "platform/platform.h"
#include "text/format.h"
#include "text/text_stream.h"

namespace inst {

namespace {

constexpr uint32_t kRootCurrentUser = 0x80000001;
constexpr uint32_t kRootLocalMachine = 0x80000002;
constexpr size_t kReadChunk = 8192;

bool EndsWithIgnoringCase(const char* text, const char* tail) {
  const size_t length = std::strlen(text);
  const size_t tailLength = std::strlen(tail);
  return length >= tailLength && EqualIgnoringCase(text + length - tailLength, tail);
}

int Depth(const char* path) {
  int depth = 0;
  for (const char* p = path; *p != '\0'; ++p) depth += IsSeparator(*p) ? 1 : 0;
  return depth;
}

// The kinds of name an unchecked removal may have: a line of such a kind that
// names anything else is refused.
bool HasItsKindOfName(const RecordItem& item) {
  switch (item.kind) {
    case RecordKind::kAppended:
      return EqualIgnoringCase(LastPart(item.text), "install.ini");
    case RecordKind::kShortcut:
      return EndsWithIgnoringCase(item.text, ".lnk") && std::strlen(LastPart(item.text)) > 4;
    case RecordKind::kUninstaller:
      return EqualIgnoringCase(LastPart(item.text), kUninstallerName);
    default:
      return true;
  }
}

enum class FileState { kMissing, kNotAFile, kUnreadable, kChanged, kAsInstalled };

// Whether the file at item.text is still the one the installation wrote.
FileState Inspect(const RecordItem& item, const uint8_t* crcTable, uint8_t* buffer) {
  const int32_t attributes = Sys().QueryAttributes(item.text);
  if (attributes < 0) return FileState::kMissing;
  if ((attributes & (kAttrDirectory | kAttrReparsePoint)) != 0) return FileState::kNotAFile;
  if (Sys().IsUnlinkedFile && !Sys().IsUnlinkedFile(item.text)) return FileState::kNotAFile;
  int64_t seconds = 0;
  if (!Sys().GetWriteTime(item.text, &seconds)) return FileState::kUnreadable;
  if (seconds != SecondsOfFileTime(item.time)) return FileState::kChanged;
  PlatformFile* file = Sys().OpenRead(item.text);
  if (!file) return FileState::kUnreadable;
  uint64_t size = 0;
  uint16_t crc = 0;
  for (size_t got; (got = Sys().Read(file, buffer, kReadChunk)) > 0;) {
    size += got;
    crc = Crc16Update(crcTable, crc, buffer, got);
    if (size > item.size) break;  // no need to read a grown file to its end
  }
  Sys().Close(file);
  return size == item.size && crc == item.crc ? FileState::kAsInstalled : FileState::kChanged;
}

PathList NewPathList(size_t capacity) {
  return PathList{static_cast<const char**>(AllocOrEnd((capacity + 1) * sizeof(const char*))), 0};
}

// Every list holds at most one entry per record item.
void Add(PathList* list, const char* path) { list->at[list->count++] = path; }

struct Removal {
  const UninstallRecord& record;
  const char* self;
  UninstallResult* result;
  PathList sharedDlls;  // the record's shared-DLL lines, gathered once

  void Failed(const char* what, const char* subject) {
    LogLine("could not %s %s", what, subject);
    Add(&result->failed, subject);
  }

  // Removes a plain file, read-only or not.
  void RemovePlainFile(const char* path) {
    const int32_t attributes = Sys().QueryAttributes(path);
    if (attributes < 0) {
      LogLine("passed over %s: not found", path);
      return;
    }
    if ((attributes & (kAttrDirectory | kAttrReparsePoint)) != 0 ||
        (Sys().IsUnlinkedFile && !Sys().IsUnlinkedFile(path))) {
      LogLine("left %s: not a file", path);
      return;
    }
    if ((attributes & kAttrReadOnly) != 0) Sys().ChangeAttributes(path, kAttrNormal);
    if (!Sys().RemoveFile(path)) return Failed("remove", path);
    LogLine("removed %s", path);
    ++result->removed;
  }

  // The DLL's count in SharedDLLs; 0 where it has none. The counts are the
  // machine's whatever the installation's scope: the installer counts every
  // DLL it puts in the system folder there.
  static uint32_t SharedCount(const char* path) {
    if (!Sys().RegistryOpen || !Sys().RegistryDeleteValue) return 0;
    PlatformKey* key = Sys().RegistryOpen(kRootLocalMachine, kSharedDllsText + 5);
    if (!key) return 0;
    uint32_t count = 0;
    uint32_t size = sizeof count;
    if (!Sys().RegistryQueryValue(key, path, &count, &size) || size != sizeof count) count = 0;
    Sys().RegistryClose(key);
    return count;
  }

  // One count less for the DLL: the value goes with the last count.
  static void ReleaseCount(const char* path) {
    const uint32_t count = SharedCount(path);
    PlatformKey* key = Sys().RegistryOpen ? Sys().RegistryOpen(kRootLocalMachine, kSharedDllsText + 5) : nullptr;
    if (!key) return;
    if (count > 1) {
      const uint32_t less = count - 1;
      Sys().RegistrySetValue(key, path, kRegistryDword, &less, sizeof less);
      LogLine("shared DLL %s: still counted %u times, kept", path, static_cast<unsigned>(less));
    } else {
      Sys().RegistryDeleteValue(key, path);
      LogLine("shared DLL %s: no longer counted", path);
    }
    Sys().RegistryClose(key);
  }

  // The DLLs counted in SharedDLLs, once everything else is gone. A count
  // changes only in a run that removes everything: a run that fails keeps
  // the record for another, which would otherwise release the same count
  // again and take a DLL that another program still counts. So the DLLs at
  // their last count go first, and the counts only when nothing failed.
  void RemoveSharedDlls(const uint8_t* crcTable, uint8_t* buffer) {
    const RecordItem* items = record.items;
    for (size_t i = record.count; i-- > 0;) {
      if (items[i].kind != RecordKind::kSharedDll) continue;
      const char* path = items[i].text;
      const uint32_t count = SharedCount(path);
      if (count > 1) continue;  // another program's count keeps it
      // Its file line, when there is one, removes it with the check.
      // Without one (a record from before file lines were kept beside
      // counts) the DLL goes unchecked, so only while the machine's count
      // vouches for it: a line naming a file nobody counts names no DLL of
      // this installation.
      const RecordItem* fileLine = nullptr;
      for (size_t j = 0; j < record.count && !fileLine; ++j) {
        if (items[j].kind == RecordKind::kFile && EqualIgnoringCase(items[j].text, path)) fileLine = &items[j];
      }
      if (fileLine) {
        RemoveFile(*fileLine, crcTable, buffer);
      } else if (count == 1) {
        RemovePlainFile(path);
      } else {
        LogLine("left %s: not counted in SharedDLLs", path);
      }
    }
    for (size_t i = record.count; i-- > 0;) {
      if (items[i].kind != RecordKind::kSharedDll) continue;
      if (result->failed.count > 0) {
        LogLine("shared DLL %s: count kept for the next run", items[i].text);
      } else {
        ReleaseCount(items[i].text);
      }
    }
  }

  // Asked for every file line: among the few shared-DLL lines only, so that
  // an uninstall stays linear in the record's length.
  bool IsCountedDll(const char* path) const {
    for (size_t i = 0; i < sharedDlls.count; ++i) {
      if (EqualIgnoringCase(sharedDlls.at[i], path)) return true;
    }
    return false;
  }

  void RemoveFile(const RecordItem& item, const uint8_t* crcTable, uint8_t* buffer) {
    if (EqualIgnoringCase(item.text, self)) return;
    switch (Inspect(item, crcTable, buffer)) {
      case FileState::kMissing:
        LogLine("passed over %s: not found", item.text);
        return;
      case FileState::kNotAFile:
        LogLine("left %s: not the file installed", item.text);
        return;
      case FileState::kUnreadable:
        return Failed("read", item.text);
      case FileState::kChanged:
        LogLine("kept %s: changed since the installation", item.text);
        Add(&result->kept, item.text);
        return;
      case FileState::kAsInstalled:
        RemovePlainFile(item.text);
        return;
    }
  }

  // "<root> <key>\<name>": deletes the value; a missing key or value is
  // passed over.
  void RemoveValue(const RecordItem& item) {
    const char* rest = nullptr;
    const uint32_t root = RecordRoot(item.text, &rest);
    const char* name = std::strrchr(rest ? rest : "", '\\');
    char key[kPathBufferSize * 2];
    if (root == 0 || !name || static_cast<size_t>(name - rest) >= sizeof key || !Sys().RegistryOpen ||
        !Sys().RegistryDeleteValue) {
      LogLine("passed over registry value %s: not one the uninstall can remove", item.text);
      return;
    }
    std::memcpy(key, rest, static_cast<size_t>(name - rest));
    key[name - rest] = '\0';
    PlatformKey* open = Sys().RegistryOpen(root, key);
    if (!open) {
      LogLine("passed over registry value %s: not found", item.text);
      return;
    }
    uint32_t size = 0;
    const bool there = Sys().RegistryQueryValue(open, name + 1, nullptr, &size) || size > 0;
    if (!there) {
      LogLine("passed over registry value %s: not found", item.text);
    } else if (Sys().RegistryDeleteValue(open, name + 1)) {
      LogLine("removed registry value %s", item.text);
      ++result->removed;
    } else {
      Failed("remove registry value", item.text);
    }
    Sys().RegistryClose(open);
  }

  // Only a product's own Uninstall key: no record line may take another. A '/'
  // is a character of a key's name, not a separator ("AC/DC Tools").
  void RemoveKey(const RecordItem& item) {
    const char* key = nullptr;
    const uint32_t root = RecordRoot(item.text, &key);
    const size_t prefix = sizeof kUninstallKey - 1;
    const bool uninstallKey = root != 0 && std::strlen(key) > prefix &&
                              std::strncmp(key, kUninstallKey, prefix) == 0 &&
                              std::strchr(key + prefix, '\\') == nullptr;
    if (!uninstallKey || !Sys().RegistryDeleteKey) {
      LogLine("passed over registry key %s: not one the uninstall can remove", item.text);
      return;
    }
    if (Sys().RegistryDeleteKey(root, key)) {
      LogLine("removed registry key %s", item.text);
      ++result->removed;
      return;
    }
    PlatformKey* open = Sys().RegistryOpen ? Sys().RegistryOpen(root, key) : nullptr;
    if (!open) {
      LogLine("passed over registry key %s: not found", item.text);
      return;
    }
    Sys().RegistryClose(open);
    Failed("remove registry key", item.text);
  }

  void RemoveFolders() {
    // Deepest first; folders of one depth in the record's order (an insertion sort).
    PathList folders = NewPathList(record.count);
    for (size_t i = 0; i < record.count; ++i) {
      if (record.items[i].kind != RecordKind::kFolder) continue;
      const char* folder = record.items[i].text;
      size_t at = folders.count++;
      for (; at > 0 && Depth(folders.at[at - 1]) < Depth(folder); --at) folders.at[at] = folders.at[at - 1];
      folders.at[at] = folder;
    }
    for (size_t i = 0; i < folders.count; ++i) {
      const char* folder = folders.at[i];
      if (Sys().RemoveFolder(folder)) {
        LogLine("removed folder %s", folder);
        ++result->removed;
      } else if (Sys().QueryAttributes(folder) < 0) {
        LogLine("passed over folder %s: not found", folder);
      } else {
        LogLine("left folder %s: not empty", folder);
        Add(&result->foldersLeft, folder);
      }
    }
    std::free(folders.at);
  }
};

}  // namespace

uint32_t RecordRoot(const char* text, const char** rest) {
  *rest = nullptr;
  uint32_t root = 0;
  if (std::strncmp(text, "HKLM ", 5) == 0) root = kRootLocalMachine;
  if (std::strncmp(text, "HKCU ", 5) == 0) root = kRootCurrentUser;
  if (root != 0) *rest = text + 5;
  return root;
}

bool ReadUninstallRecord(const char* path, UninstallRecord* record) {
  *record = UninstallRecord{};
  record->id = record->name = record->caption = record->version = "";
  PlatformFile* file = Sys().OpenRead(path);
  if (!file) return false;
  TextStream stream;
  OpenTextStream(&stream, file);
  size_t length = 0;
  size_t room = 0;
  size_t lines = 1;
  for (int c;;) {
    c = ReadTextChar(&stream);
    if (length + 1 >= room) {
      room = room * 2 + 4096;
      char* larger = static_cast<char*>(AllocOrEnd(room));
      if (record->text) std::memcpy(larger, record->text, length);
      std::free(record->text);
      record->text = larger;
    }
    if (c < 0) break;
    record->text[length++] = static_cast<char>(c);
    lines += c == '\n' ? 1 : 0;
  }
  record->text[length] = '\0';
  Sys().Close(file);
  record->items = static_cast<RecordItem*>(AllocOrEnd(lines * sizeof(RecordItem)));

  char* line = record->text;
  const char* const textEnd = record->text + length;
  for (int lineNumber = 1;; ++lineNumber) {
    char* end = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(textEnd - line)));
    if (end) *end = '\0';
    // A zero byte (a run killed while writing, a damaged disk) makes its line
    // no record line: what precedes it may be a name cut short, which would
    // name something else. The lines after it are read on.
    const bool damaged = std::strlen(line) < static_cast<size_t>((end ? end : textEnd) - line);
    RecordItem item{};
    const bool read = !damaged && ParseRecordLine(line, &item);
    if (lineNumber == 1) {
      if (!read || item.kind != RecordKind::kVersion || std::strcmp(item.text, "1") != 0) {
        FreeUninstallRecord(record);
        return false;
      }
    } else if (damaged) {
      LogLine("passed over line %d of the record: damaged (a zero byte)", lineNumber);
      ++record->passedOver;
    } else if (!read) {
      if (*line != '\0') {
        LogLine("passed over line %d of the record: not a record line", lineNumber);
        ++record->passedOver;
      }
    } else if (item.kind == RecordKind::kProduct) {
      // "P <field> <value>"; the text lies in this record's own buffer.
      char* field = line + (item.text - line);
      char* value = std::strchr(field, ' ');
      if (value) {
        *value++ = '\0';
        if (std::strcmp(field, "id") == 0) record->id = value;
        if (std::strcmp(field, "name") == 0) record->name = value;
        if (std::strcmp(field, "caption") == 0) record->caption = value;
        if (std::strcmp(field, "version") == 0) record->version = value;
        if (std::strcmp(field, "scope") == 0) record->machine = std::strcmp(value, "machine") == 0;
      }
    } else if (item.kind != RecordKind::kVersion) {
      record->items[record->count++] = item;
    }
    if (!end) break;
    line = end + 1;
  }
  return true;
}

void FreeUninstallRecord(UninstallRecord* record) {
  std::free(record->text);
  std::free(record->items);
  *record = UninstallRecord{};
  record->id = record->name = record->caption = record->version = "";
}

void FreeUninstallResult(UninstallResult* result) {
  std::free(result->kept.at);
  std::free(result->failed.at);
  std::free(result->foldersLeft.at);
  *result = UninstallResult{};
}

void RemoveRecordedItems(const UninstallRecord& record, const char* recordPath, const char* self,
                         UninstallResult* result) {
  *result = UninstallResult{};
  result->kept = NewPathList(record.count);
  result->failed = NewPathList(record.count);
  result->foldersLeft = NewPathList(record.count);
  const RecordItem* items = record.items;
  Removal removal{record, self, result, NewPathList(record.count)};
  for (size_t i = 0; i < record.count; ++i) {
    if (items[i].kind == RecordKind::kSharedDll) Add(&removal.sharedDlls, items[i].text);
  }

  uint8_t* crcTable = MakeCrc16Table();
  uint8_t* buffer = static_cast<uint8_t*>(AllocOrEnd(kReadChunk));
  for (size_t i = record.count; i-- > 0;) {
    const RecordItem& item = items[i];
    switch (item.kind) {
      case RecordKind::kFile:
        if (!removal.IsCountedDll(item.text)) removal.RemoveFile(item, crcTable, buffer);
        break;
      case RecordKind::kAppended:
      case RecordKind::kShortcut:
        if (HasItsKindOfName(item)) {
          removal.RemovePlainFile(item.text);
        } else {
          LogLine("passed over %s: not a name of its kind", item.text);
        }
        break;
      case RecordKind::kRegistryValue:
        removal.RemoveValue(item);
        break;
      default:
        break;
    }
  }
  removal.RemoveSharedDlls(crcTable, buffer);
  std::free(removal.sharedDlls.at);
  std::free(buffer);
  std::free(crcTable);

  const bool complete = result->failed.count == 0;
  if (complete) {
    // The record goes once nothing it names is left to retry.
    if (Sys().RemoveFile(recordPath)) LogLine("removed %s", recordPath);
    for (size_t i = record.count; i-- > 0;) {
      const RecordItem& item = items[i];
      if (item.kind != RecordKind::kUninstaller) continue;
      if (!HasItsKindOfName(item)) {
        LogLine("passed over %s: not a name of its kind", item.text);
      } else if (EqualIgnoringCase(item.text, self)) {
        result->selfLeft = true;
      } else {
        removal.RemovePlainFile(item.text);
      }
    }
  }
  removal.RemoveFolders();
  if (complete) {
    for (size_t i = record.count; i-- > 0;) {
      if (items[i].kind == RecordKind::kRegistryKey) removal.RemoveKey(items[i]);
    }
  }
}

char* DescribeUninstallResult(const char* name, const UninstallResult& result) {
  const bool failed = result.failed.count > 0;
  const PathList& names = failed ? result.failed : result.kept;
  char* text = failed ? JoinTexts({name, " could not be removed completely. These could not be removed:"})
                      : JoinTexts({name, " was removed from this computer.",
                                   names.count == 0 ? nullptr : "\n\nThese files were changed after the installation "
                                                             "and were kept:"});
  const size_t shown = names.count < kNamesShown ? names.count : kNamesShown;
  for (size_t i = 0; i < shown; ++i) {
    char* longer = JoinTexts({text, "\n", names.at[i]});
    std::free(text);
    text = longer;
  }
  char more[64] = "";
  if (names.count > shown) {
    FormatBuffer(more, sizeof more, "\n... and %d more (the log names them all)", static_cast<int>(names.count - shown));
  }
  char* whole = JoinTexts({text, more, failed ? "\n\nClose the programs that use them and run the uninstall again."
                                              : nullptr});
  std::free(text);
  return whole;
}

}  // namespace inst
