#include "winsvc/paths.h"

#include <cstring>

#include "core/log.h"
#include "text/format.h"

namespace inst {

namespace {

constexpr size_t kPathBuffer = 260;  // fixed path buffers: at most 259 characters

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// A new block for a text of length characters, or null.
char* NewText(size_t length) { return static_cast<char*>(Sys().Allocate(length + 1)); }

char* CopyText(const char* text, size_t length) {
  char* copy = NewText(length);
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

bool HasDrivePrefix(const char* path) { return path[0] != '\0' && path[1] == ':'; }

bool IsDotComponent(const char* begin, size_t length) { return length == 1 && begin[0] == '.'; }
bool IsDotDotComponent(const char* begin, size_t length) {
  return length == 2 && begin[0] == '.' && begin[1] == '.';
}

}  // namespace

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

void SplitPath(const char* path, PathParts* parts) {
  if (path == nullptr || parts == nullptr) return;
  const char* start = path;
  const char* end = path + std::strlen(path);
  const char* afterDrive = HasDrivePrefix(path) ? start + 2 : start;

  // The extension's dot is the last dot of the last component; a dot at
  // afterDrive itself counts (".profile"), and so does a final dot.
  const char* extStart = end;
  for (const char* c = end; c != start;) {
    --c;
    if (*c == '.') {
      extStart = c;
      break;
    }
    if (c <= afterDrive || IsPathSeparator(*c)) break;
  }

  const char* nameStart = extStart;
  while (nameStart > afterDrive && !IsPathSeparator(nameStart[-1])) --nameStart;

  const char* dirEnd = nameStart;
  if (nameStart != afterDrive && IsPathSeparator(nameStart[-1])) dirEnd = nameStart - 1;

  *parts = PathParts{start, afterDrive, dirEnd, nameStart, extStart, end};
}

bool IsRootPath(const PathParts& parts) {
  return parts.afterDrive + 1 == parts.end && IsPathSeparator(*parts.afterDrive);
}

bool StartsAtRoot(const PathParts& parts) { return IsPathSeparator(*parts.afterDrive); }

int32_t GetPathAttributes(const char* path) {
  if (path == nullptr) return -1;
  int32_t attributes = Sys().QueryAttributes(path);
  if (attributes == -1) return -1;
  PathParts parts;
  SplitPath(path, &parts);
  // Some systems report odd bits for drive roots; a root is a folder.
  if (IsRootPath(parts)) return kAttrDirectory;
  return attributes & ~static_cast<int32_t>(kAttrTemporary | kAttrCompressed);
}

bool IsDirectory(const char* path) {
  if (path == nullptr) return false;
  int32_t attributes = GetPathAttributes(path);
  if (attributes == -1) return false;
  if (attributes & kAttrDirectory) return true;
  // Asked again without one final separator. The shortened text is a copy:
  // the caller's text is never written.
  size_t length = std::strlen(path);
  if (length == 0 || !IsPathSeparator(path[length - 1]) || length > kPathBuffer) return false;
  char shortened[kPathBuffer];
  std::memcpy(shortened, path, length - 1);
  shortened[length - 1] = '\0';
  return IsDirectory(shortened);
}

bool IsPlainFile(const char* path) {
  if (path == nullptr) return false;
  int32_t attributes = GetPathAttributes(path);
  if (attributes == -1) return false;
  const int32_t allowed = kAttrReadOnly | kAttrHidden | kAttrArchive;
  return (attributes & ~allowed) == 0;
}

bool MakeDirectoryPath(char* path, void (*beforeMaking)(const char* folder)) {
  if (path == nullptr || path[0] == '\0') return true;
  PathParts parts;
  SplitPath(path, &parts);
  if (parts.afterDrive != parts.start && parts.end - parts.start == 2) return true;

  // The first character after the drive never ends a component, so a
  // leading separator gives no empty first component.
  char* cursor = path + (parts.afterDrive - parts.start) + 1;
  for (;;) {
    while (*cursor != '\0' && !IsPathSeparator(*cursor)) ++cursor;
    const char saved = *cursor;
    *cursor = '\0';
    int32_t attributes = GetPathAttributes(path);
    bool ok = true;
    if (attributes == -1) {
      if (beforeMaking != nullptr) beforeMaking(path);
      ok = Sys().MakeFolder(path);
      if (ok) LogEventLine(LogEvent::kFolderMade, path);
    } else if (!(attributes & kAttrDirectory)) {
      ok = false;  // a file stands in the way; the last-error value is left alone
    }
    *cursor = saved;
    if (!ok) return false;
    if (saved == '\0' || cursor[1] == '\0') return true;
    ++cursor;
  }
}

void ReplaceSeparators(char* text, char c) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) {
    if (IsPathSeparator(*text)) *text = c;
  }
}

char* MakeNumberedName(const char* name, int number, bool spaced) {
  if (name == nullptr || name[0] == '\0') return nullptr;
  size_t length = std::strlen(name);

  // The extension follows the last dot of the last component; the scan
  // stops at the first character in any case.
  size_t stop = length - 1;
  while (stop > 0 && name[stop] != '.' && !IsPathSeparator(name[stop])) --stop;
  const bool hasExtension = name[stop] == '.';
  const size_t baseLength = hasExtension ? stop : length;
  const char* extension = hasExtension ? name + stop + 1 : "";

  // A number in parentheses that ends the base ("(7)", "()") is cut off,
  // with the space before it when spaced.
  size_t cut = baseLength;
  if (baseLength > 1 && name[baseLength - 1] == ')') {
    long at = static_cast<long>(baseLength) - 2;
    while (at >= 0 && name[at] >= '0' && name[at] <= '9') --at;
    if (at >= 0 && name[at] == '(') {
      cut = static_cast<size_t>(at);
      if (spaced && at > 0 && name[at - 1] == ' ') cut = static_cast<size_t>(at - 1);
    }
  }

  char numberText[24] = "";
  if (number >= 0) FormatBuffer(numberText, sizeof numberText, "%s(%d)", spaced ? " " : "", number);
  size_t numberLength = std::strlen(numberText);
  size_t extensionLength = hasExtension ? 1 + std::strlen(extension) : 0;

  char* result = NewText(cut + numberLength + extensionLength);
  if (result == nullptr) return nullptr;
  char* out = result;
  std::memcpy(out, name, cut);
  out += cut;
  std::memcpy(out, numberText, numberLength);
  out += numberLength;
  if (hasExtension) {
    *out++ = '.';
    std::memcpy(out, extension, extensionLength - 1);
    out += extensionLength - 1;
  }
  *out = '\0';
  return result;
}

void NormalizePath(char* path, bool upperCase) {
  if (path == nullptr) return;
  char* write = path;
  const char* read = path;

  // Drive: its letter, its colon, no further colons.
  if (HasDrivePrefix(path)) {
    *write++ = upperCase ? UpperAscii(read[0]) : read[0];
    *write++ = ':';
    read += 2;
    while (*read == ':') ++read;
  }
  char* const base = write;  // everything from here on is the path after the drive

  // Separator runs become one '\'; a run that ends the text goes, unless
  // nothing after the drive was written yet (a root stays a root).
  while (*read != '\0') {
    if (IsPathSeparator(*read)) {
      while (IsPathSeparator(*read)) ++read;
      if (*read != '\0' || write == base) *write++ = '\\';
    } else {
      *write++ = upperCase ? UpperAscii(*read) : *read;
      ++read;
    }
  }
  *write = '\0';

  // Components after an optional leading '\': "." goes with its separator;
  // ".." goes with the component before it, unless there is none or that one
  // is itself "..". Written components are each followed by their separator.
  char* const first = (*base == '\\') ? base + 1 : base;
  char* out = first;
  const char* component = first;
  while (*component != '\0') {
    const char* componentEnd = component;
    while (*componentEnd != '\0' && *componentEnd != '\\') ++componentEnd;
    size_t length = static_cast<size_t>(componentEnd - component);
    bool hasSeparator = *componentEnd == '\\';
    const char* next = hasSeparator ? componentEnd + 1 : componentEnd;

    if (IsDotComponent(component, length)) {
      component = next;
      continue;
    }
    if (IsDotDotComponent(component, length) && out > first) {
      // out follows "...\previous\"; find where previous starts.
      char* previous = out - 1;
      while (previous > first && previous[-1] != '\\') --previous;
      if (!IsDotDotComponent(previous, static_cast<size_t>(out - 1 - previous))) {
        out = previous;
        component = next;
        continue;
      }
    }
    std::memmove(out, component, length);
    out += length;
    if (hasSeparator) *out++ = '\\';
    component = next;
  }
  *out = '\0';

  // A final separator goes, except the one that makes a root.
  if (out > first && out[-1] == '\\') out[-1] = '\0';
}

char* MakeSearchPattern(const char* path) {
  if (path == nullptr || path[0] == '\0') return CopyText("*.*", 3);
  size_t length = std::strlen(path);
  if (length == 2 && path[0] == '?' && path[1] == ':') return CopyText(path, length);
  if (IsPlainFile(path)) return CopyText(path, length);

  PathParts parts;
  SplitPath(path, &parts);
  if (IsDirectory(path) || parts.afterDrive == parts.end) {
    const char* tail = IsPathSeparator(path[length - 1]) ? "*.*" : "\\*.*";
    size_t tailLength = std::strlen(tail);
    char* pattern = NewText(length + tailLength);
    if (pattern == nullptr) return nullptr;
    std::memcpy(pattern, path, length);
    std::memcpy(pattern + length, tail, tailLength + 1);
    return pattern;
  }

  // Folder part with its separator, then the base name or "*", then the
  // extension or ".*".
  size_t folderLength = static_cast<size_t>(parts.nameStart - parts.start);
  size_t baseLength = static_cast<size_t>(parts.extStart - parts.nameStart);
  size_t extensionLength = static_cast<size_t>(parts.end - parts.extStart);
  const char* base = baseLength != 0 ? parts.nameStart : "*";
  if (baseLength == 0) baseLength = 1;
  const char* extension = extensionLength != 0 ? parts.extStart : ".*";
  if (extensionLength == 0) extensionLength = 2;

  char* pattern = NewText(folderLength + baseLength + extensionLength);
  if (pattern == nullptr) return nullptr;
  std::memcpy(pattern, path, folderLength);
  std::memcpy(pattern + folderLength, base, baseLength);
  std::memcpy(pattern + folderLength + baseLength, extension, extensionLength);
  pattern[folderLength + baseLength + extensionLength] = '\0';
  return pattern;
}

int FindDirEntry(const char* pattern, DirEntry* entry) {
  if (pattern != nullptr) {
    if (entry->listing != nullptr) {
      Sys().ListClose(entry->listing);
      entry->listing = nullptr;
    }
    entry->mode = 0;
    if (std::strcmp(pattern, "?:") == 0) {
      entry->mode = ':';
      std::memcpy(entry->name, "@:", 3);  // the drive before A
    }
  }

  if (entry->mode == ':') {
    // Steps through the drive letters; no drive can be selected from here.
    while (entry->name[0] < 'Z') ++entry->name[0];
    return kDirEntryNoDrive;
  }

  FoundFile found;
  for (;;) {
    bool have;
    if (pattern != nullptr) {
      entry->listing = Sys().ListFirst(pattern, &found);
      have = entry->listing != nullptr;
      pattern = nullptr;
    } else {
      have = entry->listing != nullptr && Sys().ListNext(entry->listing, &found);
    }
    if (!have) {
      if (entry->listing != nullptr) Sys().ListClose(entry->listing);
      entry->listing = nullptr;
      return kDirEntryEnd;
    }
    if (std::strcmp(found.longName, ".") == 0 || std::strcmp(found.longName, "..") == 0) continue;

    entry->attributes = static_cast<uint8_t>(found.attributes & 0xFF);
    entry->time = found.dosTime;
    entry->date = found.dosDate;
    entry->size = static_cast<uint32_t>(found.size);
    const char* name = found.shortName[0] != '\0' ? found.shortName : found.longName;
    std::strncpy(entry->name, name, sizeof entry->name - 1);
    entry->name[sizeof entry->name - 1] = '\0';
    return kDirEntryFound;
  }
}

char* FormatDirEntry(const DirEntry& entry) {
  const void* terminator = std::memchr(entry.name, '\0', sizeof entry.name);
  size_t nameLength = terminator != nullptr ? static_cast<size_t>(static_cast<const char*>(terminator) - entry.name)
                                            : sizeof entry.name;
  if (entry.mode == ':') return CopyText(entry.name, nameLength);
  if (entry.attributes & kAttrDirectory) {
    char* line = NewText(nameLength + 1);
    if (line == nullptr) return nullptr;
    std::memcpy(line, entry.name, nameLength);
    line[nameLength] = '\\';
    line[nameLength + 1] = '\0';
    return line;
  }
  // The size prints unsigned: a file of 2 GiB or more must not list as negative.
  char line[80];
  if (!FormatBuffer(line, sizeof line, "%-13.13s%7lu  %02d-%02d-%02d %02d:%02d", entry.name,
                    static_cast<unsigned long>(entry.size), (entry.date >> 5) & 0x0F, entry.date & 0x1F,
                    (entry.date >> 9) + 80, entry.time >> 11, (entry.time >> 5) & 0x3F))
    return nullptr;
  return CopyText(line, std::strlen(line));
}

char* GetCurrentFolder() {
  char buffer[kPathBuffer];
  size_t length = Sys().QueryCurrentFolder(buffer, sizeof buffer);
  if (length == 0 || length >= kPathBuffer) return nullptr;
  return CopyText(buffer, length);
}

bool RemoveDirectoryPath(char* path) {
  if (path == nullptr) return false;
  PathParts parts;
  SplitPath(path, &parts);
  char* afterDrive = path + (parts.afterDrive - parts.start);
  size_t length = static_cast<size_t>(parts.end - parts.start);
  if (length > 0 && IsPathSeparator(path[length - 1])) path[--length] = '\0';

  for (;;) {
    if (!Sys().RemoveFolder(path)) return false;
    // The parent: cut at the last separator that lies after afterDrive (never
    // at afterDrive itself, so the drive root is never tried).
    char* cut = path + length;
    while (cut > afterDrive + 1 && !IsPathSeparator(cut[-1])) --cut;
    if (cut <= afterDrive + 1) return true;
    --cut;
    *cut = '\0';
    length = static_cast<size_t>(cut - path);
  }
}

uint32_t GetDiskFreeBytes(int drive) {
  char root[4] = {static_cast<char>('A' + drive - 1), ':', '\\', '\0'};
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
  uint32_t freeClusters = 0;
  if (!Sys().QueryDiskFreeSpace(root, &sectorsPerCluster, &bytesPerSector, &freeClusters)) {
    sectorsPerCluster = bytesPerSector = freeClusters = 0;
  }
  double bytes = static_cast<double>(sectorsPerCluster) * bytesPerSector * freeClusters;
  if (bytes >= 4294967296.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(bytes);
}

}  // namespace inst
