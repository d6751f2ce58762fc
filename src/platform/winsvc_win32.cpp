// The Win32 backend's folder listings, current folder and free space.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/winsvc_backend.h"

namespace inst {

// Allocated with malloc in Win32FindFirst and freed in Win32FindClose, which also closes the
// handle.
struct PlatformFind {
  HANDLE handle;
};

namespace {

// Attributes are passed on as Windows gives them. The last-write time is turned from UTC into
// local time and then into DOS date and time; if either step fails, both are 0.
void FillFound(const WIN32_FIND_DATAA& data, FoundFile* found) {
  found->attributes = data.dwFileAttributes;
  FILETIME local;
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time)) {
    date = 0;
    time = 0;
  }
  found->dosDate = date;
  found->dosTime = time;
  // The two 32-bit halves are joined: a high part of 1 and a low part of 5 give 4294967301 bytes.
  found->size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // With equal sizes, each memcpy copies the whole Windows buffer without running past found's
  // buffer; the last byte is then forced to a terminator.
  static_assert(sizeof found->shortName == sizeof data.cAlternateFileName, "8.3 name buffer");
  static_assert(sizeof found->longName == sizeof data.cFileName, "long name buffer");
  std::memcpy(found->shortName, data.cAlternateFileName, sizeof found->shortName);
  found->shortName[sizeof found->shortName - 1] = '\0';
  std::memcpy(found->longName, data.cFileName, sizeof found->longName);
  found->longName[sizeof found->longName - 1] = '\0';
}

}  // namespace

PlatformFind* Win32FindFirst(const char* pattern, FoundFile* found) {
  WIN32_FIND_DATAA data;
  HANDLE handle = FindFirstFileA(pattern, &data);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  PlatformFind* find = static_cast<PlatformFind*>(std::malloc(sizeof(PlatformFind)));
  // When allocation fails, the find handle is closed so that it does not outlive the failed call.
  if (find == nullptr) {
    FindClose(handle);
    return nullptr;
  }
  find->handle = handle;
  FillFound(data, found);
  return find;
}

bool Win32FindNext(PlatformFind* find, FoundFile* found) {
  WIN32_FIND_DATAA data;
  // Gives false both at the end of the listing and on an error, and leaves found as it was.
  if (!FindNextFileA(find->handle, &data)) return false;
  FillFound(data, found);
  return true;
}

void Win32FindClose(PlatformFind* find) {
  if (find == nullptr) return;
  FindClose(find->handle);
  std::free(find);
}

size_t Win32GetCurrentFolder(char* buffer, size_t capacity) {
  // GetCurrentDirectoryA answers the length without the terminator when the
  // text fits, else the size it needs with the terminator.
  DWORD answer = GetCurrentDirectoryA(static_cast<DWORD>(capacity), buffer);
  // Zero means the call failed, and the buffer is left undefined.
  if (answer == 0) return 0;
  // Capacity 260 with "C:\Work" gives an answer of 7, so 7 is returned. Capacity 5 gives an answer
  // of 8 (the size needed with the terminator), so 7 is returned and the buffer is not filled.
  return answer < capacity ? answer : answer - 1;
}

bool Win32GetDiskFreeSpace(const char* root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                           uint32_t* freeClusters) {
  DWORD sectors = 0;
  DWORD bytes = 0;
  DWORD clusters = 0;
  DWORD total = 0;
  // The total cluster count is asked for only because the call requires it, and it is then
  // dropped.
  if (!GetDiskFreeSpaceA(root, &sectors, &bytes, &clusters, &total)) return false;
  *sectorsPerCluster = sectors;
  *bytesPerSector = bytes;
  *freeClusters = clusters;
  return true;
}

}  // namespace inst
