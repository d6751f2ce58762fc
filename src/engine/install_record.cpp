#include "engine/install_record.h"

#include <cstdlib>
#include <cstring>

#include "core/install_state.h"
#include "core/log.h"
#include "engine/path_text.h"
#include "engine/rollback.h"
#include "engine/uninstall_record.h"
#include "core/text_or_end.h"
#include "text/text.h"

namespace inst {

namespace {

constexpr char kRecordName[] = "\\install.ini";
constexpr char kTempRecordName[] = "\\install.ini.tmp";

// Whether the file's last line lacks its line feed: the file is not empty and
// its last byte is not LF (CR LF and a lone LF both end a line in memory).
// A file that cannot be read counts as finished.
bool HasUnfinishedLine(const char* path) {
  PlatformFile* file = Sys().OpenRead(path);
  if (!file) return false;
  unsigned char buffer[512];
  int last = -1;
  for (;;) {
    size_t got = Sys().Read(file, buffer, sizeof buffer);
    if (got == 0) break;
    last = buffer[got - 1];
  }
  Sys().Close(file);
  return last != -1 && last != '\n';
}

// Replaces an item's text by the same text with a line feed added.
void EndItemLine(LineList* item) {
  size_t length = std::strlen(item->text);
  char* ended = static_cast<char*>(AllocOrEnd(length + 2));
  std::memcpy(ended, item->text, length);
  ended[length] = '\n';
  ended[length + 1] = '\0';
  std::free(item->text);
  item->text = ended;
}

// The last item of a line: the item itself unless the line was cut into
// several items.
LineList* LineEnd(LineList* item) {
  while (item->continued && item->next) item = item->next;
  return item;
}

// Whether the lines beginning at a and b hold the same bytes, however each is
// cut into items.
bool SameLine(const LineList* a, const LineList* b) {
  const char* pa = a->text;
  const char* pb = b->text;
  for (;;) {
    while (*pa == '\0' && a->continued && a->next) {
      a = a->next;
      pa = a->text;
    }
    while (*pb == '\0' && b->continued && b->next) {
      b = b->next;
      pb = b->text;
    }
    if (*pa != *pb) return false;
    if (*pa == '\0') return true;
    ++pa;
    ++pb;
  }
}

// Copies the text file at path to out, a line feed first when lineFirst and
// the file is not empty. False when the file cannot be opened.
bool CopyText(const char* path, TextStream* out, bool lineFirst) {
  PlatformFile* file = Sys().OpenRead(path);
  if (!file) return false;
  TextStream in;
  OpenTextStream(&in, file);
  int c = ReadTextChar(&in);
  if (c >= 0 && lineFirst) WriteText(out, "\n", 1);
  for (; c >= 0; c = ReadTextChar(&in)) {
    const char ch = static_cast<char>(c);
    WriteText(out, &ch, 1);
  }
  Sys().Close(file);
  return true;
}

// Creates the file at path, where nothing stands, as a file of this run
// (noted in the journal); null when it cannot.
PlatformFile* CreateOwnFile(const char* path) {
  NoteWorkFile(path, "");
  PlatformFile* file = Sys().CreateNew(path);
  if (file == nullptr) VoidLastNote();
  return file;
}

// Closes a file of CreateOwnFile; when it or the writes before (written)
// failed, the file goes again. True when it stands in full.
bool FinishOwnFile(PlatformFile* file, const char* path, bool written) {
  written = Sys().Close(file) && written;
  if (!written) {
    NoteWorkDiscarded();
    Sys().RemoveFile(path);
  }
  return written;
}

// Writes lines as the file at path; what stood there goes to a saved copy
// first, and comes back when the new file cannot be written in full. False
// when path is a folder, or nothing could be written.
bool ReplaceRecord(const char* path, const LineList* lines) {
  char saved[kPathBufferSize] = "";
  const int32_t attributes = Sys().QueryAttributes(path);
  if (attributes != -1 && ((attributes & kAttrDirectory) != 0 || !SaveAside(path, saved))) return false;
  bool written = false;
  if (PlatformFile* file = CreateOwnFile(path)) {
    TextStream stream;
    OpenTextStream(&stream, file);
    written = FinishOwnFile(file, path, WriteLines(&stream, lines, false));
  }
  if (!written && saved[0] != '\0') Sys().MoveReplacing(saved, path);
  return written;
}

}  // namespace

void AppendInstallRecord(const char* key, const char* value) {
  char* path = JoinTexts({g_install.DestFolders[0], kRecordName});
  bool unfinished = HasUnfinishedLine(path);
  const bool made = Sys().QueryAttributes(path) == -1;
  PlatformFile* file = Sys().OpenAppend(path);
  if (file) {
    // Made by the installation: it goes on uninstall with everything in it.
    if (made) AppendRecordText(RecordKind::kAppended, path);
    TextStream stream;
    OpenTextStream(&stream, file);
    if (unfinished) WriteText(&stream, "\n", 1);
    WriteText(&stream, key, std::strlen(key));
    WriteText(&stream, "=", 1);
    WriteText(&stream, value, std::strlen(value));
    WriteText(&stream, "\n", 1);
    FlushTextStream(&stream);
    Sys().Close(file);
    LogLine("install.ini line %s=%s", key, value);
  }
  std::free(path);
}

LineList* ReadLines(TextStream* stream, bool strip) {
  LineList* head = nullptr;
  LineList** tail = &head;
  LineList* previous = nullptr;
  char line[kLineBufferSize];
  int32_t position = 0;
  for (;;) {
    // One item: up to kLineBufferSize - 1 characters, or through the line feed.
    size_t length = 0;
    bool ended = false;
    while (length < kLineBufferSize - 1) {
      int c = ReadTextChar(stream);
      if (c < 0) break;
      line[length++] = static_cast<char>(c);
      if (c == '\n') {
        ended = true;
        break;
      }
    }
    if (length == 0) break;
    line[length] = '\0';
    // A text is a C string: an item holding a zero byte keeps what precedes
    // it, and its line feed, so the line still ends where it ended on disk.
    if (char* zero = static_cast<char*>(std::memchr(line, '\0', length))) {
      if (ended) *zero++ = '\n';
      *zero = '\0';
    }
    if (strip) {
      char* feed = std::strchr(line, '\n');
      if (feed) std::memmove(feed, feed + 1, std::strlen(feed + 1) + 1);
    }
    if (previous) previous->continued = true;
    LineList* item = static_cast<LineList*>(AllocOrEnd(sizeof(LineList)));
    item->next = nullptr;
    item->text = DuplicateOrEnd(line);
    item->position = position++;
    item->continued = false;
    *tail = item;
    tail = &item->next;
    // Only an item cut by the buffer has its line go on in the next item.
    previous = ended || length < kLineBufferSize - 1 ? nullptr : item;
  }
  return head;
}

LineList* JoinLists(LineList* a, LineList* b) {
  if (!a) return b;
  if (!b) return a;
  LineList* last = a;
  while (last->next) last = last->next;
  last->next = b;
  return a;
}

void RemoveDuplicateLines(LineList* list) {
  for (LineList* line = list; line; line = LineEnd(line)->next) {
    LineList* before = LineEnd(line);  // the item before the next candidate line
    while (before->next) {
      LineList* candidate = before->next;
      LineList* candidateEnd = LineEnd(candidate);
      if (SameLine(line, candidate)) {
        before->next = candidateEnd->next;
        candidateEnd->next = nullptr;
        FreeLines(candidate);
      } else {
        before = candidateEnd;
      }
    }
  }
}

bool WriteLines(TextStream* stream, const LineList* list, bool lineEnd) {
  for (const LineList* item = list; item; item = item->next) {
    WriteText(stream, item->text, std::strlen(item->text));
    if (lineEnd) WriteText(stream, "\n", 1);
  }
  return FlushTextStream(stream);
}

void FreeLines(LineList* list) {
  while (list) {
    LineList* next = list->next;
    std::free(list->text);
    std::free(list);
    list = next;
  }
}

void MergeInstallRecordBefore() {
  char* recordPath = JoinTexts({g_install.DestFolders[0], kRecordName});
  char* tempPath = JoinTexts({g_install.DestFolders[0], kTempRecordName});
  // A temporary record left by an earlier merge waits aside while the new
  // one, its lines followed by the record's, is written in its place.
  char earlierTemp[kPathBufferSize] = "";
  const bool tempFree = Sys().QueryAttributes(tempPath) == -1 || SaveAside(tempPath, earlierTemp);
  bool copied = false;
  if (PlatformFile* temp = tempFree ? CreateOwnFile(tempPath) : nullptr) {
    TextStream out;
    OpenTextStream(&out, temp);
    bool unfinished = false;
    if (earlierTemp[0] != '\0') {
      unfinished = HasUnfinishedLine(earlierTemp);
      CopyText(earlierTemp, &out, false);
    }
    const bool hasRecord = CopyText(recordPath, &out, unfinished);
    copied = FinishOwnFile(temp, tempPath, FlushTextStream(&out));
    // A record that did not reach the temporary record in full stays.
    if (copied && hasRecord) SaveAside(recordPath);
  }
  if (!copied && earlierTemp[0] != '\0') Sys().MoveReplacing(earlierTemp, tempPath);
  std::free(recordPath);
  std::free(tempPath);
}

void MergeInstallRecordAfter() {
  char* recordPath = JoinTexts({g_install.DestFolders[0], kRecordName});
  char* tempPath = JoinTexts({g_install.DestFolders[0], kTempRecordName});
  TextStream stream;
  LineList* newer = nullptr;
  LineList* older = nullptr;
  if (PlatformFile* record = Sys().OpenRead(recordPath)) {
    OpenTextStream(&stream, record);
    newer = ReadLines(&stream, false);
    Sys().Close(record);
  }
  if (PlatformFile* temp = Sys().OpenRead(tempPath)) {
    OpenTextStream(&stream, temp);
    older = ReadLines(&stream, false);
    Sys().Close(temp);
  }
  // The newer record's unfinished last line would run into the first older line.
  if (newer && older) {
    LineList* last = newer;
    while (last->next) last = last->next;
    size_t length = std::strlen(last->text);
    if (length == 0 || last->text[length - 1] != '\n') EndItemLine(last);
  }
  LineList* merged = JoinLists(newer, older);
  RemoveDuplicateLines(merged);
  // The older lines are dropped only once they stand in install.ini.
  if (ReplaceRecord(recordPath, merged)) {
    LogLine("install.ini merged with the earlier record");
    if (Sys().QueryAttributes(tempPath) != -1) SaveAside(tempPath);
  }
  FreeLines(merged);
  std::free(recordPath);
  std::free(tempPath);
}

}  // namespace inst
