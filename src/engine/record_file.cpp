#include "engine/record_file.h"

#include <cstdlib>
#include <cstring>

#include "core/install_state.h"
#include "core/log.h"
#include "core/product.h"
#include "core/text_or_end.h"
#include "engine/install_record.h"
#include "engine/path_text.h"
#include "engine/registration.h"
#include "engine/rollback.h"
#include "engine/uninstall_record.h"
#include "platform/file_time.h"
#include "platform/platform.h"
#include "text/text_stream.h"
#include "winsvc/paths.h"

namespace inst {

const char kUninstallerName[] = "uninstall.exe";
const char kSharedDllsText[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

namespace {

constexpr uint32_t kMachineRoot = 0x80000002;  // HKEY_LOCAL_MACHINE
// The key below its root.
constexpr const char* kSharedDllsKey = kSharedDllsText + 5;

const char* g_sourcePath = nullptr;
uint64_t g_imageSize = 0;
char g_firstMade[kPathBufferSize];  // the first folder missing on the way to folder 0
LineList* g_systemDlls = nullptr;   // files put in the system folder; text "1" or "0" (stood before) + path
LineList* g_countedBefore = nullptr;  // the earlier record's shared DLLs (its L lines), which it counted already

void WriteItem(TextStream* stream, RecordKind kind, const char* text) {
  char line[kPathBufferSize + 64];
  WriteText(stream, line, FormatRecordLine(RecordItem{kind, 0, 0, 0, text}, line, sizeof line));
}

void WriteProductLine(TextStream* stream, const char* field, const char* value) {
  char* text = JoinTexts({field, " ", value});
  WriteItem(stream, RecordKind::kProduct, text);
  std::free(text);
}

// The lines of the record at path, line feeds cut off; null when there is
// none. A line holding a zero byte, or longer than any record line, is left
// out whole: what precedes the zeros (a run killed while writing) or the
// cut may be a name cut short, which carried into the new record would name
// another item.
LineList* ReadRecord(const char* path) {
  PlatformFile* file = Sys().OpenRead(path);
  if (file == nullptr) return nullptr;
  TextStream stream;
  OpenTextStream(&stream, file);
  LineList* head = nullptr;
  LineList** tail = &head;
  char line[kLineBufferSize];
  for (int c = 0; c >= 0;) {
    size_t length = 0;
    bool damaged = false;
    while ((c = ReadTextChar(&stream)) >= 0 && c != '\n') {
      damaged |= c == 0 || length + 1 == sizeof line;
      if (!damaged) line[length++] = static_cast<char>(c);
    }
    if (damaged || length == 0) continue;
    line[length] = '\0';
    LineList* item = static_cast<LineList*>(AllocOrEnd(sizeof(LineList)));
    *item = LineList{nullptr, DuplicateOrEnd(line), 0, false};
    *tail = item;
    tail = &item->next;
  }
  Sys().Close(file);
  return head;
}

// The new record: version and product first, then every item of the earlier
// record, then the folders made on the way to folder 0.
bool WriteNewRecord(const char* path, const LineList* earlier, const char* folder0) {
  NoteWorkFile(path, "");
  PlatformFile* file = Sys().CreateNew(path);
  if (file == nullptr) {
    VoidLastNote();
    return false;
  }
  TextStream stream;
  OpenTextStream(&stream, file);
  WriteItem(&stream, RecordKind::kVersion, "1");
  WriteProductLine(&stream, "id", ProductId());
  char* name = ProductDisplayName();
  WriteProductLine(&stream, "name", name);
  std::free(name);
  WriteProductLine(&stream, "caption", ProductCaption());
  WriteProductLine(&stream, "version", g_install.Header.ProductVersion);
  for (const LineList* line = earlier; line; line = line->next) {
    if (line->text[0] == 'V' || line->text[0] == 'P') continue;
    WriteText(&stream, line->text, std::strlen(line->text));
    WriteText(&stream, "\n", 1);
  }
  if (g_firstMade[0] != '\0') {
    // The first folder made and each one below it, down to folder 0.
    char made[kPathBufferSize];
    std::strcpy(made, folder0);
    for (size_t at = std::strlen(g_firstMade);; ++at) {
      const char c = made[at];
      if (c != '\0' && !IsSeparator(c)) continue;
      made[at] = '\0';
      WriteItem(&stream, RecordKind::kFolder, made);
      made[at] = c;
      if (c == '\0' || made[at + 1] == '\0') break;
    }
  }
  const bool written = FlushTextStream(&stream);
  return Sys().Close(file) && written;
}

}  // namespace

void RecordShortcut(const char* folder, const char* name) {
  char* path = JoinTexts({folder, "\\", name});
  AppendRecordText(RecordKind::kShortcut, path);
  std::free(path);
}

namespace {

// uninstall.exe: the first g_imageSize bytes of the installer's file,
// recorded before it is made. False when it was to be made and could not be
// written (a full disk); without a source there is none to make.
bool WriteUninstaller(const char* path) {
  PlatformFile* in = g_imageSize > 0 ? Sys().OpenRead(g_sourcePath) : nullptr;
  if (in == nullptr) return true;
  bool written = true;
  if (Sys().QueryAttributes(path) == -1 || SaveAside(path)) {
    AppendRecordText(RecordKind::kUninstaller, path);
    NoteWorkFile(path, "");
    PlatformFile* out = Sys().CreateNew(path);
    if (out == nullptr) VoidLastNote();
    bool copied = out != nullptr;
    char buffer[2048];
    for (uint64_t left = g_imageSize; copied && left > 0;) {
      const size_t want = left < sizeof buffer ? static_cast<size_t>(left) : sizeof buffer;
      copied = Sys().Read(in, buffer, want) == want && Sys().Write(out, buffer, want) == want;
      left -= want;
    }
    written = out != nullptr && Sys().Close(out) && copied;
    if (out != nullptr && !written) {
      NoteWorkDiscarded();
      Sys().RemoveFile(path);
    }
    if (written) LogLine("made uninstaller %s", path);
  }
  Sys().Close(in);
  return written;
}

bool CountedBefore(const char* path) {
  for (const LineList* line = g_countedBefore; line; line = line->next) {
    if (EqualIgnoringCase(line->text + 2, path)) return true;
  }
  return false;
}

// Raises the count of a shared DLL in HKLM's SharedDLLs by one: a file that
// stood there with no count had an owner already, so it starts from 1. A
// reinstall over a record that counted the DLL already leaves its count: the
// one record releases it once, so a second count would keep the DLL forever.
bool CountSharedDll(const char* path, bool stoodBefore) {
  if (Sys().RegistryCreate == nullptr) return false;
  PlatformKey* key = Sys().RegistryCreate(kMachineRoot, kSharedDllsKey);
  if (key == nullptr) return false;
  const bool countedBefore = CountedBefore(path);
  uint32_t count = 0;
  uint32_t size = sizeof count;
  if (!Sys().RegistryQueryValue(key, path, &count, &size) || size != sizeof count) {
    count = stoodBefore && !countedBefore ? 1 : 0;
  }
  bool set = true;
  if (countedBefore && count > 0) {
    LogLine("shared DLL %s: counted by this installation already (%u)", path, static_cast<unsigned>(count));
  } else {
    ++count;
    set = SetLoggedValue(key, kSharedDllsText, path, kRegistryDword, &count, sizeof count);
  }
  Sys().RegistryClose(key);
  return set;
}

// Whether the file at path lies directly in the system folder.
bool InSystemFolder(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (IsSeparator(*p)) name = p;
  }
  const size_t length = static_cast<size_t>(name - path);
  if (g_install.SystemFolder[0] == '\0' || length >= kPathBufferSize) return false;
  char folder[kPathBufferSize];
  std::memcpy(folder, path, length);
  folder[length] = '\0';
  return EqualIgnoringCase(folder, g_install.SystemFolder);
}

// Lines name the same item when kind and text match (letter case aside); a
// product line per field; one version line. A DLL's count (L) is an item of
// its own beside its file (F): the file line's size, time and CRC-16 are what
// lets the uninstall keep a DLL changed since, and without them an L line
// would be the one line that removes a file unchecked. The order of
// CompareItems: items of one kind, then by text.
int CompareItems(const RecordItem& a, const RecordItem& b) {
  if (a.kind != b.kind) return a.kind < b.kind ? -1 : 1;
  if (a.kind == RecordKind::kVersion) return 0;
  if (a.kind == RecordKind::kProduct) return std::strncmp(a.text, b.text, std::strcspn(a.text, " ") + 1);
  for (const char *p = a.text, *q = b.text;; ++p, ++q) {
    const char x = UpperAscii(*p), y = UpperAscii(*q);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    if (x == '\0') return 0;
  }
}

// qsort's comparison has no context: the items being sorted, by index (equal
// items stay in the order of their lines).
const RecordItem* g_sorting = nullptr;
int CompareIndices(const void* a, const void* b) {
  const int i = *static_cast<const int*>(a), j = *static_cast<const int*>(b);
  const int order = CompareItems(g_sorting[i], g_sorting[j]);
  return order != 0 ? order : (i < j ? -1 : 1);
}

}  // namespace

void SetUninstallerSource(const char* programPath, uint64_t imageSize) {
  g_sourcePath = programPath;
  g_imageSize = imageSize;
}

void FindMissingFolders() {
  const char* folder0 = g_install.DestFolders[0];
  char prefix[kPathBufferSize];
  g_firstMade[0] = '\0';
  for (size_t at = 1; folder0[at - 1] != '\0'; ++at) {
    if (folder0[at] != '\0' && !IsSeparator(folder0[at])) continue;
    std::memcpy(prefix, folder0, at);
    prefix[at] = '\0';
    if (at > 2 && Sys().QueryAttributes(prefix) == -1) {
      std::strcpy(g_firstMade, prefix);
      return;
    }
  }
}

bool BeginRecord() {
  const char* folder0 = g_install.DestFolders[0];
  char folder[kPathBufferSize];
  char path[kPathBufferSize];
  char uninstaller[kPathBufferSize];
  std::strcpy(folder, folder0);
  if (folder[0] == '\0' || !MakeDirectoryPath(folder, NoteFolderMaking) ||
      !JoinPath(folder0, kRecordFileName, path) || !JoinPath(folder0, kUninstallerName, uninstaller)) {
    return true;
  }
  // An earlier record that cannot be moved aside is written on; one that was
  // comes back when the new one cannot be written.
  LineList* earlier = ReadRecord(path);
  FreeLines(g_countedBefore);
  g_countedBefore = nullptr;
  for (const LineList* line = earlier; line; line = line->next) {
    if (line->text[0] == static_cast<char>(RecordKind::kSharedDll) && line->text[1] == ' ') {
      LineList* item = static_cast<LineList*>(AllocOrEnd(sizeof(LineList)));
      *item = LineList{g_countedBefore, DuplicateOrEnd(line->text), 0, false};
      g_countedBefore = item;
    }
  }
  char saved[kPathBufferSize] = "";
  bool written = true;
  if ((earlier == nullptr || SaveAside(path, saved)) && !WriteNewRecord(path, earlier, folder0)) {
    NoteWorkDiscarded();
    Sys().RemoveFile(path);
    if (saved[0] != '\0') Sys().MoveReplacing(saved, path);
    written = false;
  }
  if (written) LogLine("recording the installation in %s", path);
  FreeLines(earlier);
  return WriteUninstaller(uninstaller) && written;
}

void NoteAndRecordFolder(const char* path) {
  NoteFolderMaking(path);
  AppendRecordText(RecordKind::kFolder, path);
}

void RecordFile(const char* path, uint32_t size, int64_t seconds, uint16_t crc, bool stoodBefore) {
  AppendRecordItem(RecordItem{RecordKind::kFile, size, FileTimeOfSeconds(seconds), crc, path});
  if (InSystemFolder(path)) {
    LineList* item = static_cast<LineList*>(AllocOrEnd(sizeof(LineList)));
    *item = LineList{g_systemDlls, JoinTexts({stoodBefore ? "1" : "0", path}), 0, false};
    g_systemDlls = item;
  }
}

void CountSharedDlls() {
  for (const LineList* item = g_systemDlls; item; item = item->next) {
    const char* path = item->text + 1;
    if (CountSharedDll(path, item->text[0] == '1')) AppendRecordText(RecordKind::kSharedDll, path);
  }
  FreeLines(g_systemDlls);
  g_systemDlls = nullptr;
  FreeLines(g_countedBefore);
  g_countedBefore = nullptr;
}

namespace {

// The whole file at path in one block of *length bytes and a zero byte
// after them (freed by the caller); null when there is none. One block, not
// one per line: 20,000 small blocks would leave the heap that much larger
// for the rest of the run.
char* ReadWhole(const char* path, size_t* length) {
  PlatformFile* file = Sys().OpenRead(path);
  if (file == nullptr) return nullptr;
  char* bytes = nullptr;
  size_t used = 0;
  size_t capacity = 0;
  for (size_t got = 1; got > 0; used += got) {
    if (capacity - used < 4096) {
      const size_t grown = capacity == 0 ? 64 * 1024 : capacity * 2;
      char* larger = static_cast<char*>(AllocOrEnd(grown));
      if (bytes != nullptr) std::memcpy(larger, bytes, used);
      std::free(bytes);
      bytes = larger;
      capacity = grown;
    }
    got = Sys().Read(file, bytes + used, capacity - used - 1);
  }
  Sys().Close(file);
  bytes[used] = '\0';
  *length = used;
  return bytes;
}

}  // namespace

uint64_t CompactRecord() {
  char path[kPathBufferSize];
  if (!JoinPath(g_install.DestFolders[0], kRecordFileName, path)) return 0;
  size_t length = 0;
  char* whole = ReadWhole(path, &length);
  if (whole == nullptr) return 0;
  // Lines end at line feeds, written as CR LF (the last may lack its own);
  // a zero byte cuts its line's text short, not the lines after it.
  const char* const end = whole + length;
  int count = 0;
  for (const char* p = whole; p < end; ++count) {
    const void* feed = std::memchr(p, '\n', static_cast<size_t>(end - p));
    p = feed != nullptr ? static_cast<const char*>(feed) + 1 : end;
  }
  RecordItem* items = static_cast<RecordItem*>(AllocOrEnd(sizeof(RecordItem) * (count + 1)));
  int* order = static_cast<int*>(AllocOrEnd(sizeof(int) * (count + 1)));
  // A line that does not parse drops out; of lines naming one item, the last
  // stays, where it stands. Sorted to find them: thousands of files.
  int parsed = 0;
  for (char* line = whole; line < end;) {
    char* feed = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
    if (feed != nullptr) {
      *feed = '\0';
      if (feed > line && feed[-1] == '\r') feed[-1] = '\0';
    }
    if (ParseRecordLine(line, &items[parsed])) ++parsed;
    line = feed != nullptr ? feed + 1 : const_cast<char*>(end);
  }
  for (int i = 0; i < parsed; ++i) order[i] = i;
  g_sorting = items;
  std::qsort(order, static_cast<size_t>(parsed), sizeof *order, CompareIndices);
  for (int n = 0; n + 1 < parsed; ++n) {
    if (CompareItems(items[order[n]], items[order[n + 1]]) == 0) items[order[n]].text = nullptr;
  }
  std::free(order);
  int kept = 0;
  for (int i = 0; i < parsed; ++i) {
    if (items[i].text != nullptr) items[kept++] = items[i];
  }
  uint64_t bytes = 0;
  for (int i = 0; i < kept; ++i) {
    if (items[i].kind == RecordKind::kFile) bytes += items[i].size;
  }
  char work[kPathBufferSize];
  if (kept < count && SideName(path, kWorkSuffix, 0, work)) {
    Sys().RemoveFile(work);
    if (PlatformFile* file = Sys().CreateNew(work)) {
      TextStream stream;
      OpenTextStream(&stream, file);
      char line[kPathBufferSize + 64];
      for (int i = 0; i < kept; ++i) WriteText(&stream, line, FormatRecordLine(items[i], line, sizeof line));
      const bool written = FlushTextStream(&stream);
      if (!(Sys().Close(file) && written && Sys().MoveReplacing(work, path))) Sys().RemoveFile(work);
    }
  }
  std::free(items);
  std::free(whole);
  return bytes;
}

}  // namespace inst
