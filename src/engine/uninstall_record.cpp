#include "engine/uninstall_record.h"

#include <cstring>

#include "core/install_state.h"
#include "engine/path_text.h"
#include "format/safe_name.h"
#include "platform/platform.h"
#include "text/text_stream.h"

namespace inst {

const char kRecordFileName[] = "install.rec";

namespace {

bool IsPathKind(RecordKind kind) {
  switch (kind) {
    case RecordKind::kFolder:
    case RecordKind::kFile:
    case RecordKind::kAppended:
    case RecordKind::kShortcut:
    case RecordKind::kSharedDll:
    case RecordKind::kUninstaller:
      return true;
    default:
      return false;
  }
}

// Reads up to maxDigits lower-case hex digits and the blank after them.
bool ReadHex(char** at, int maxDigits, uint64_t* value) {
  char* p = *at;
  uint64_t v = 0;
  int digits = 0;
  for (; (*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'); ++p, ++digits) {
    v = v << 4 | static_cast<uint64_t>(*p <= '9' ? *p - '0' : *p - 'a' + 10);
  }
  if (digits == 0 || digits > maxDigits || *p != ' ') return false;
  *value = v;
  *at = p + 1;
  return true;
}

// Writes value in hex (at least minDigits digits) and a blank.
char* WriteHex(char* out, uint64_t value, int minDigits) {
  char digits[16];
  int n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value != 0 || n < minDigits);
  while (n > 0) *out++ = digits[--n];
  *out++ = ' ';
  return out;
}

}  // namespace

bool IsSafeRecordPath(const char* path) {
  const char* rest;
  if ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z' && path[1] == ':' && IsSeparator(path[2])) {
    rest = path + 3;
  } else if (IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share\ and at least one name below it
    rest = path + 2;
    int separators = 0;
    for (const char* p = rest; *p != '\0'; ++p) separators += IsSeparator(*p) ? 1 : 0;
    if (separators < 2) return false;
  } else {
    return false;
  }
  return IsSafeRelativePath(rest);
}

bool ParseRecordLine(char* line, RecordItem* out) {
  char* feed = std::strchr(line, '\n');
  if (feed != nullptr) *feed = '\0';
  if (line[0] < 'A' || line[0] > 'Z' || line[1] != ' ') return false;
  RecordItem item{static_cast<RecordKind>(line[0]), 0, 0, 0, nullptr};
  char* p = line + 2;
  if (item.kind == RecordKind::kFile) {
    uint64_t crc = 0;
    if (!ReadHex(&p, 16, &item.size) || !ReadHex(&p, 16, &item.time) || !ReadHex(&p, 4, &crc)) return false;
    item.crc = static_cast<uint16_t>(crc);
  }
  if (*p == '\0' || (IsPathKind(item.kind) && !IsSafeRecordPath(p))) return false;
  // Registry items name their root first: HKLM or HKCU, nothing else.
  if ((item.kind == RecordKind::kRegistryValue || item.kind == RecordKind::kRegistryKey) &&
      ((std::strncmp(p, "HKLM ", 5) != 0 && std::strncmp(p, "HKCU ", 5) != 0) || p[5] == '\0')) {
    return false;
  }
  item.text = p;
  *out = item;
  return true;
}

size_t FormatRecordLine(const RecordItem& item, char* out, size_t room) {
  const size_t textLength = std::strlen(item.text);
  // kind, blank, up to 16 + 16 + 4 digits with their blanks, text, LF, NUL
  if (room < textLength + 2 + 39 + 2) return 0;
  char* p = out;
  *p++ = static_cast<char>(item.kind);
  *p++ = ' ';
  if (item.kind == RecordKind::kFile) {
    p = WriteHex(p, item.size, 1);
    p = WriteHex(p, item.time, 16);
    p = WriteHex(p, item.crc, 1);
  }
  std::memcpy(p, item.text, textLength);
  p += textLength;
  *p++ = '\n';
  *p = '\0';
  return static_cast<size_t>(p - out);
}

namespace {

// Lines held back while the extraction runs (HoldRecordLines); written out
// whenever the next line would not fit.
constexpr size_t kHeldSize = 32 * 1024;
char g_held[kHeldSize];
size_t g_heldLength = 0;
bool g_holding = false;
bool g_heldLost = false;  // a block of held lines could not be written

// Appends length bytes of whole lines to install.rec in DestFolders[0];
// false when they could not all be written.
bool WriteRecordLines(const char* lines, size_t length) {
  // A line of this process always ends with its line feed; only a run killed
  // in the middle of a line leaves one unfinished, so the record is read for
  // that once per path (and again after a failed write), not at every line.
  static char s_checked[kPathBufferSize];
  char path[kPathBufferSize];
  if (length == 0) return true;
  if (!JoinPath(g_install.DestFolders[0], kRecordFileName, path)) return false;
  bool unfinished = false;
  if (std::strcmp(s_checked, path) != 0) {
    if (PlatformFile* file = Sys().OpenRead(path)) {
      char buffer[256];
      for (size_t got; (got = Sys().Read(file, buffer, sizeof buffer)) > 0;) unfinished = buffer[got - 1] != '\n';
      Sys().Close(file);
    }
  }
  PlatformFile* file = Sys().OpenAppend(path);
  if (file == nullptr) return false;
  TextStream stream;
  OpenTextStream(&stream, file);
  if (unfinished) WriteText(&stream, "\n", 1);
  WriteText(&stream, lines, length);
  const bool flushed = FlushTextStream(&stream);
  const bool written = Sys().Close(file) && flushed;
  std::strcpy(s_checked, written ? path : "");
  return written;
}

}  // namespace

void AppendRecordItem(const RecordItem& item) {
  char line[kPathBufferSize + 64];
  const size_t length = FormatRecordLine(item, line, sizeof line);
  if (length == 0) return;
  if (!g_holding) {
    WriteRecordLines(line, length);
    return;
  }
  if (g_heldLength + length > kHeldSize) {
    g_heldLost |= !WriteRecordLines(g_held, g_heldLength);
    g_heldLength = 0;
  }
  std::memcpy(g_held + g_heldLength, line, length);
  g_heldLength += length;
}

void HoldRecordLines() {
  g_holding = true;
  g_heldLength = 0;
  g_heldLost = false;
}

void DropHeldRecordLines() {
  g_heldLength = 0;
  g_holding = false;
}

bool WriteHeldRecordLines() {
  const bool written = WriteRecordLines(g_held, g_heldLength) && !g_heldLost;
  g_heldLength = 0;
  g_holding = false;
  return written;
}

void AppendRecordText(RecordKind kind, const char* text) { AppendRecordItem(RecordItem{kind, 0, 0, 0, text}); }

}  // namespace inst
