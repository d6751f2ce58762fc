// The POSIX backend: native tools and tests. Windows paths are accepted: every
// '\' becomes '/' before the system sees the path. Attribute words are made
// from the file's type and owner-write bit, as Windows would report them.
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/platform.h"
#include "platform/winsvc_backend.h"

namespace inst {

namespace {

// Host folders standing in for drive letters (MapPosixDrive), by letter A-Z.
std::string g_driveRoots[26];

std::string HostPath(const char* path) {
  std::string host(path);
  const char letter = static_cast<char>(path[0] >= 'a' && path[0] <= 'z' ? path[0] - 'a' + 'A' : path[0]);
  if (letter >= 'A' && letter <= 'Z' && path[1] == ':' && !g_driveRoots[letter - 'A'].empty()) {
    host = g_driveRoots[letter - 'A'] + (path + 2);
  }
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

FILE* AsStream(PlatformFile* file) { return reinterpret_cast<FILE*>(file); }

int ShowMessageBox(WindowHandle, const char* text, const char* caption, unsigned flags) {
  std::fprintf(stderr, "[%s] %s\n", caption, text);
  // No one can answer on a console: a question is declined, a prompt cancelled.
  if ((flags & 0xF) == kMbYesNo) return kIdNo;
  if ((flags & 0xF) == kMbOkCancel) return kIdCancel;
  return kIdOk;
}

void EndProcess(int exitCode) { std::exit(exitCode); }

void SleepMs(unsigned milliseconds) {
  timespec delay{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  nanosleep(&delay, nullptr);
}

void* Allocate(size_t bytes) { return std::malloc(bytes); }

uint32_t GetLastErrorCode() { return static_cast<uint32_t>(errno); }
void SetLastErrorCode(uint32_t code) { errno = static_cast<int>(code); }

size_t FormatSystemMessage(uint32_t code, char* buffer, size_t capacity) {
  if (capacity == 0) return 0;
  int written = std::snprintf(buffer, capacity, "%s\n", std::strerror(static_cast<int>(code)));
  if (written < 0) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<size_t>(written) < capacity ? static_cast<size_t>(written) : capacity - 1;
}

// A stream over fd, or null (fd closed, errno kept) when none can be made.
PlatformFile* StreamOver(int fd, const char* mode) {
  FILE* stream = fdopen(fd, mode);
  if (stream == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return reinterpret_cast<PlatformFile*>(stream);
}

PlatformFile* OpenRead(const char* path) {
  // Opened without waiting (a pipe with no writer would block the open) and
  // refused unless it is a regular file: a device or a pipe may never end.
  const int fd = open(HostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    close(fd);
    errno = error;
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return StreamOver(fd, "rb");
}

PlatformFile* CreateForWrite(const char* path) {
  // A symbolic link in the file's place is never written through.
  const int fd = open(HostPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return StreamOver(fd, "wb");
}

PlatformFile* CreateNew(const char* path) {
  const int fd = open(HostPath(path).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  return StreamOver(fd, "w+b");
}

size_t Read(PlatformFile* file, void* buffer, size_t bytes) { return std::fread(buffer, 1, bytes, AsStream(file)); }

size_t Write(PlatformFile* file, const void* buffer, size_t bytes) {
  return std::fwrite(buffer, 1, bytes, AsStream(file));
}

bool Seek(PlatformFile* file, uint64_t offsetFromStart) {
  return fseeko(AsStream(file), static_cast<off_t>(offsetFromStart), SEEK_SET) == 0;
}

// fclose writes out what the stream still buffers; its result says whether
// that (and the close itself) worked. A flush that failed before (a full
// disk met by SetOpenFileTimes' flush) dropped the bytes it could not write
// and left only the stream's error flag: the close reports that too.
bool Close(PlatformFile* file) {
  FILE* stream = AsStream(file);
  const bool failedBefore = std::ferror(stream) != 0;
  return std::fclose(stream) == 0 && !failedBefore;
}

int32_t QueryAttributes(const char* path) {
  struct stat info;
  if (stat(HostPath(path).c_str(), &info) != 0) return -1;
  if (S_ISDIR(info.st_mode)) return static_cast<int32_t>(kAttrDirectory);
  uint32_t attributes = kAttrArchive;
  if (!(info.st_mode & S_IWUSR)) attributes |= kAttrReadOnly;
  if (!S_ISREG(info.st_mode)) attributes |= kAttrSystem;  // devices, pipes, sockets
  return static_cast<int32_t>(attributes);
}

bool ChangeAttributes(const char* path, uint32_t attributes) {
  std::string host = HostPath(path);
  struct stat info;
  if (stat(host.c_str(), &info) != 0) return false;
  mode_t mode = info.st_mode & 07777;
  mode = (attributes & kAttrReadOnly) ? (mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
  return chmod(host.c_str(), mode) == 0;
}

bool MakeFolder(const char* path) { return mkdir(HostPath(path).c_str(), 0777) == 0; }

bool RemoveFolder(const char* path) { return rmdir(HostPath(path).c_str()) == 0; }

bool RemoveFile(const char* path) {
  // As on Windows, a read-only file is not deleted.
  int32_t attributes = QueryAttributes(path);
  if (attributes != -1 && (attributes & (kAttrReadOnly | kAttrDirectory))) {
    errno = EACCES;
    return false;
  }
  return unlink(HostPath(path).c_str()) == 0;
}

bool IsUnlinkedFile(const char* path) {
  struct stat info;
  return lstat(HostPath(path).c_str(), &info) == 0 && !S_ISLNK(info.st_mode);
}

bool MoveAside(const char* from, const char* to) {
  const std::string source = HostPath(from);
  const std::string target = HostPath(to);
  struct stat info;
  if (lstat(source.c_str(), &info) != 0) return false;
  if (S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR)) {
    errno = EACCES;
    return false;
  }
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a second name, which fails where one
  // stands, then the first name goes.
  if (link(source.c_str(), target.c_str()) != 0) return false;
  if (unlink(source.c_str()) == 0) return true;
  const int error = errno;
  unlink(target.c_str());
  errno = error;
  return false;
}

bool FlushFile(PlatformFile* file) { return std::fflush(AsStream(file)) == 0; }

void QueryUtcTime(WallTime* time) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm parts;
  gmtime_r(&now.tv_sec, &parts);
  *time = {static_cast<uint16_t>(parts.tm_year + 1900), static_cast<uint16_t>(parts.tm_mon + 1),
           static_cast<uint16_t>(parts.tm_mday), static_cast<uint16_t>(parts.tm_hour),
           static_cast<uint16_t>(parts.tm_min), static_cast<uint16_t>(parts.tm_sec),
           static_cast<uint16_t>(now.tv_nsec / 1000000)};
}

PlatformFile* OpenAppend(const char* path) {
  return reinterpret_cast<PlatformFile*>(std::fopen(HostPath(path).c_str(), "ab"));
}

// --- archive: no progress page on a console (a tool installs its own table);
// file times.
void ProgressBegin(const char*) {}
void ProgressFile(const char*) {}
void ProgressCount(int) {}
void ProgressBytes(int) {}
void PumpMessages() {}
void ProgressEnd() {}

bool GetWriteTime(const char* path, int64_t* seconds) {
  struct stat info;
  if (stat(HostPath(path).c_str(), &info) != 0) return false;
  *seconds = static_cast<int64_t>(info.st_mtime);
  return true;
}

bool SetFileTimes(const char* path, int64_t seconds) {
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return utimensat(AT_FDCWD, HostPath(path).c_str(), times, 0) == 0;
}

uint32_t TickCount() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// The stream's buffered bytes go out first: a later write would move the time.
bool SetOpenFileTimes(PlatformFile* file, int64_t seconds) {
  if (std::fflush(AsStream(file)) != 0) return false;
  timespec times[2];
  times[0].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  return futimens(fileno(AsStream(file)), times) == 0;
}

bool SetOpenFileReadOnly(PlatformFile* file) {
  const int fd = fileno(AsStream(file));
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  return fchmod(fd, info.st_mode & 07777 & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Only letters mapped to an existing host folder are drives here, and they
// count as fixed disks.
unsigned QueryDriveType(const char* root) {
  if (root == nullptr) return kDriveNoRootDir;
  const char letter = static_cast<char>(root[0] >= 'a' && root[0] <= 'z' ? root[0] - 'a' + 'A' : root[0]);
  if (letter < 'A' || letter > 'Z' || root[1] != ':' || g_driveRoots[letter - 'A'].empty()) return kDriveNoRootDir;
  struct stat info;
  if (stat(g_driveRoots[letter - 'A'].c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kDriveNoRootDir;
  return kDriveFixed;
}

bool MoveReplacing(const char* from, const char* to) {
  // As on Windows, a read-only file is not replaced.
  const std::string target = HostPath(to);
  struct stat info;
  if (lstat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && !(info.st_mode & S_IWUSR)) {
    errno = EACCES;
    return false;
  }
  return rename(HostPath(from).c_str(), target.c_str()) == 0;
}

const Platform kPosixPlatform = {
    .ShowMessageBox = ShowMessageBox,
    .EndProcess = EndProcess,
    .SleepMs = SleepMs,
    .Allocate = Allocate,
    .GetLastErrorCode = GetLastErrorCode,
    .SetLastErrorCode = SetLastErrorCode,
    .FormatSystemMessage = FormatSystemMessage,
    .OpenRead = OpenRead,
    .CreateForWrite = CreateForWrite,
    .Read = Read,
    .Write = Write,
    .Seek = Seek,
    .Close = Close,
    .QueryAttributes = QueryAttributes,
    .ChangeAttributes = ChangeAttributes,
    .MakeFolder = MakeFolder,
    .RemoveFolder = RemoveFolder,
    .RemoveFile = RemoveFile,
    // winsvc (platform/winsvc_backend.h)
    .QueryWindowsFacts = PosixGatherWindowsFacts,
    .QueryAdministrator = PosixIsAdministrator,
    .ListFirst = PosixFindFirst,
    .ListNext = PosixFindNext,
    .ListClose = PosixFindClose,
    .QueryCurrentFolder = PosixGetCurrentFolder,
    .QueryDiskFreeSpace = PosixGetDiskFreeSpace,
    // install record
    .OpenAppend = OpenAppend,

    .ProgressBegin = ProgressBegin,
    .ProgressFile = ProgressFile,
    .ProgressCount = ProgressCount,
    .ProgressBytes = ProgressBytes,
    .PumpMessages = PumpMessages,
    .ProgressEnd = ProgressEnd,
    .GetWriteTime = GetWriteTime,
    .SetFileTimes = SetFileTimes,
    // shell: none on POSIX
    .ShellSpecialFolderPath = nullptr,
    .ShellFolderPath = nullptr,
    .ShellBrowseFolder = nullptr,
    .ShellOpen = nullptr,
    .WriteShellLink = nullptr,
    .ReadShellLink = nullptr,
    .MakeTempFile = nullptr,
    .RunAndWait = nullptr,
    .BringToTop = nullptr,

    // pages
    .QueryDriveType = QueryDriveType,

    // streaming extraction
    .MoveReplacing = MoveReplacing,

    // No registry and no outside programs on the native side.
    .RegistryOpen = nullptr,
    .RegistryCreate = nullptr,
    .RegistryClose = nullptr,
    .RegistryQueryValue = nullptr,
    .RegistryEnumSubkey = nullptr,
    .RegistrySetValue = nullptr,
    .RegistryDeleteKey = nullptr,

    .OpenProcessOutput = nullptr,
    .StartProcess = nullptr,
    .WaitProcess = nullptr,
    .ChangeCurrentFolder = nullptr,
    .QueryFullLongPath = nullptr,
    .SearchProgramFile = nullptr,

    .OpenCapturedOutput = nullptr,
    .CreateNew = CreateNew,

    .TickCount = TickCount,
    .SetOpenFileTimes = SetOpenFileTimes,
    .SetOpenFileReadOnly = SetOpenFileReadOnly,
    .IsUnlinkedFile = IsUnlinkedFile,
    .NoticeBegin = nullptr,
    .NoticeEnd = nullptr,
    .MoveAside = MoveAside,
    .FlushFile = FlushFile,
    .QueryUtcTime = QueryUtcTime,
    .RegistryDeleteValue = nullptr,
};

}  // namespace

const Platform* PosixPlatform() { return &kPosixPlatform; }

void MapPosixDrive(char letter, const char* hostFolder) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return;
  g_driveRoots[letter - 'A'] = hostFolder != nullptr ? hostFolder : "";
}

}  // namespace inst
