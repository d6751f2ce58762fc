// The POSIX backend's Windows facts, folder listings, current folder and free
// space. There is no Windows here: the facts stay empty (no release holds)
// and nobody has administrator rights. Paths have '\' turned into '/';
// attributes are made as the backend's QueryAttributes makes them, and a
// listed symbolic link carries the reparse-point bit.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/winsvc_backend.h"

namespace inst {

struct PlatformFind {
  DIR* folder;
  std::string folderPath;  // with its final '/'
  std::string namePattern;
};

namespace {

std::string ToPosixPath(const char* path) {
  std::string converted(path);
  for (char& c : converted) {
    if (c == '\\') c = '/';
  }
  return converted;
}

// Packs a time as the local DOS date and time; both 0 outside 1980..2107,
// which the packed form cannot hold.
void PackLocalTime(time_t when, uint16_t* date, uint16_t* time) {
  struct tm local;
  *date = 0;
  *time = 0;
  if (localtime_r(&when, &local) == nullptr) return;
  int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return;
  *date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// Windows lets "*.*" match every name, with or without a dot.
bool NameMatches(const std::string& pattern, const char* name) {
  const char* effective = pattern == "*.*" ? "*" : pattern.c_str();
  return fnmatch(effective, name, FNM_CASEFOLD) == 0;
}

// Reads entries until one matches and can be examined; false at the end.
bool ReadMatching(PlatformFind* find, FoundFile* found) {
  while (struct dirent* entry = readdir(find->folder)) {
    if (!NameMatches(find->namePattern, entry->d_name)) continue;
    std::string full = find->folderPath + entry->d_name;
    // A symbolic link is listed as Windows lists one: with the attributes of
    // what it points to and the reparse-point bit.
    struct stat info;
    if (lstat(full.c_str(), &info) != 0) continue;
    const bool link = S_ISLNK(info.st_mode);
    if (link && stat(full.c_str(), &info) != 0) continue;  // a dangling link is no entry
    *found = FoundFile{};
    if (S_ISDIR(info.st_mode)) {
      found->attributes = kAttrDirectory;
    } else {
      found->attributes = kAttrArchive | ((info.st_mode & S_IWUSR) ? 0u : kAttrReadOnly);
      if (!S_ISREG(info.st_mode)) found->attributes |= kAttrSystem;  // devices, pipes, sockets
    }
    if (link) found->attributes |= kAttrReparsePoint;
    PackLocalTime(info.st_mtime, &found->dosDate, &found->dosTime);
    found->size = static_cast<uint64_t>(info.st_size);
    std::strncpy(found->longName, entry->d_name, sizeof found->longName - 1);
    return true;
  }
  return false;
}

}  // namespace

void PosixGatherWindowsFacts(WindowsFacts*) {}

bool PosixIsAdministrator() { return false; }

PlatformFind* PosixFindFirst(const char* pattern, FoundFile* found) {
  std::string path = ToPosixPath(pattern);
  size_t slash = path.rfind('/');
  std::string folderPath = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  std::string namePattern = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* folder = opendir(folderPath.c_str());
  if (folder == nullptr) return nullptr;
  PlatformFind* find = new PlatformFind{folder, folderPath, namePattern};
  if (!ReadMatching(find, found)) {
    PosixFindClose(find);
    return nullptr;
  }
  return find;
}

bool PosixFindNext(PlatformFind* find, FoundFile* found) { return ReadMatching(find, found); }

void PosixFindClose(PlatformFind* find) {
  if (find == nullptr) return;
  closedir(find->folder);
  delete find;
}

size_t PosixGetCurrentFolder(char* buffer, size_t capacity) {
  char* current = getcwd(nullptr, 0);
  if (current == nullptr) return 0;
  size_t length = std::strlen(current);
  if (length < capacity) std::memcpy(buffer, current, length + 1);
  std::free(current);
  return length;
}

bool PosixGetDiskFreeSpace(const char* root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                           uint32_t* freeClusters) {
  struct statvfs info;
  if (statvfs(ToPosixPath(root).c_str(), &info) != 0) return false;
  // One "sector" per cluster of one fragment; clusters beyond 32 bits are capped.
  *sectorsPerCluster = 1;
  *bytesPerSector = static_cast<uint32_t>(info.f_frsize);
  *freeClusters = info.f_bavail > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(info.f_bavail);
  return true;
}

}  // namespace inst
