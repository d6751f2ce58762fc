#include "engine/uninstall_record.h"

#include <cstring>

#include "core/install_state.h"
#include "engine/path_text.h"
#include "platform/platform.h"
#include "text/text_stream.h"

namespace inst {

const char kRecordFileName[] = "install.rec";

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochGap = 11644473600;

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

// Whether the part [begin, end) of a path names a device: CON, PRN, AUX, NUL,
// COM1-9 or LPT1-9, with or without an extension.
bool IsDeviceName(const char* begin, const char* end) {
  size_t length = 0;
  while (begin + length < end && begin[length] != '.' && begin[length] != ' ') ++length;
  char name[5] = "";
  if (length < 3 || length > 4) return false;
  for (size_t i = 0; i < length; ++i) name[i] = UpperAscii(begin[i]);
  name[length] = '\0';
  if (length == 4) {
    if (name[3] < '1' || name[3] > '9') return false;
    name[3] = '\0';
    return std::strcmp(name, "COM") == 0 || std::strcmp(name, "LPT") == 0;
  }
  return std::strcmp(name, "CON") == 0 || std::strcmp(name, "PRN") == 0 || std::strcmp(name, "AUX") == 0 ||
         std::strcmp(name, "NUL") == 0;
}

}  // namespace

bool IsSafeRecordPath(const char* path) {
  const char* p = path;
  if (((p[0] | 0x20) >= 'a' && (p[0] | 0x20) <= 'z') && p[1] == ':' && IsSeparator(p[2])) {
    p += 3;
  } else if (IsSeparator(p[0]) && IsSeparator(p[1])) {
    p += 2;  // \\server\share\...: both parts must be names
  } else {
    return false;
  }
  int parts = 0;
  for (;;) {
    const char* begin = p;
    bool onlyDots = true;
    for (; *p != '\0' && !IsSeparator(*p); ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c < 32 || std::strchr("<>:\"|?*", c) != nullptr) return false;
      if (c != '.' && c != ' ') onlyDots = false;
    }
    // Windows drops a part's trailing dots and blanks: "..." or ". " would
    // name the folder itself or the one above.
    if (p == begin || onlyDots || IsDeviceName(begin, p)) return false;
    ++parts;
    if (*p == '\0') break;
    ++p;
  }
  return path[1] == ':' || parts > 2;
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

uint64_t FileTimeOfSeconds(int64_t seconds) { return static_cast<uint64_t>(seconds + kEpochGap) * 10000000u; }

int64_t SecondsOfFileTime(uint64_t fileTime) { return static_cast<int64_t>(fileTime / 10000000u) - kEpochGap; }

void AppendRecordItem(const RecordItem& item) {
  // A line of this process always ends with its line feed; only a run killed
  // in the middle of a line leaves one unfinished, so the record is read for
  // that once per path (and again after a failed write), not at every line.
  static char s_checked[kPathBufferSize];
  char path[kPathBufferSize];
  char line[kPathBufferSize + 64];
  const size_t length = FormatRecordLine(item, line + 1, sizeof line - 1);
  if (length == 0 || !JoinPath(g_install.DestFolders[0], kRecordFileName, path)) return;
  bool unfinished = false;
  if (std::strcmp(s_checked, path) != 0) {
    if (PlatformFile* file = Sys().OpenRead(path)) {
      char buffer[256];
      for (size_t got; (got = Sys().Read(file, buffer, sizeof buffer)) > 0;) unfinished = buffer[got - 1] != '\n';
      Sys().Close(file);
    }
  }
  PlatformFile* file = Sys().OpenAppend(path);
  if (file == nullptr) return;
  line[0] = '\n';
  TextStream stream;
  OpenTextStream(&stream, file);
  WriteText(&stream, line + !unfinished, length + unfinished);
  const bool written = FlushTextStream(&stream);
  std::strcpy(s_checked, Sys().Close(file) && written ? path : "");
}

void AppendRecordText(RecordKind kind, const char* text) { AppendRecordItem(RecordItem{kind, 0, 0, 0, text}); }

}  // namespace inst
