// The platform seam: everything the portable core needs from the operating
// system goes through one table of function pointers. The stub installs the
// Win32 backend, the native tools the POSIX backend, and tests a scripted fake
// (tests/support/fake_platform.h) that can answer message boxes, refuse
// memory or catch the end of the process.
//
// Rules for backends:
//  - paths are 8-bit texts; both '\' and '/' are separators (the POSIX
//    backend turns '\' into '/' before it asks the system);
//  - attribute words use the Windows bit values below; -1 means "missing";
//  - EndProcess must not return to its caller (the fake unwinds by throwing).
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

using WindowHandle = void*;  // HWND in the Win32 shell; opaque to the core
struct PlatformFile;         // an open file, owned by the backend that opened it
struct PlatformListing;      // an open folder listing, owned by its backend

// Message box flags and results, with the values Windows gives them.
enum : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNo = 0x4,
  kMbIconQuestion = 0x20,
  kMbIconExclamation = 0x30,
  kMbSystemModal = 0x1000,
};
enum : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// File attribute bits, with the values Windows gives them.
enum : uint32_t {
  kAttrReadOnly = 0x1,
  kAttrHidden = 0x2,
  kAttrSystem = 0x4,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
  kAttrTemporary = 0x100,
  kAttrCompressed = 0x800,
};

struct Platform {
  // --- the process and its reports
  int (*ShowMessageBox)(WindowHandle owner, const char* text, const char* caption, unsigned flags);
  void (*EndProcess)(int exitCode);  // never returns
  void (*SleepMs)(unsigned milliseconds);
  void* (*Allocate)(size_t bytes);   // blocks are released with std::free
  uint32_t (*GetLastErrorCode)();
  void (*SetLastErrorCode)(uint32_t code);
  // The system's text for an error code into buffer (capacity bytes, always
  // terminated); returns the characters written, 0 when the system has none.
  size_t (*FormatSystemMessage)(uint32_t code, char* buffer, size_t capacity);

  // --- files
  PlatformFile* (*OpenRead)(const char* path);      // null when it cannot be opened
  PlatformFile* (*CreateForWrite)(const char* path);  // create or truncate; null on failure
  size_t (*Read)(PlatformFile* file, void* buffer, size_t bytes);  // bytes read, short at end
  size_t (*Write)(PlatformFile* file, const void* buffer, size_t bytes);
  bool (*Seek)(PlatformFile* file, uint64_t offsetFromStart);
  void (*Close)(PlatformFile* file);

  // --- the file system
  int32_t (*QueryAttributes)(const char* path);  // attribute word, or -1 when missing
  bool (*ChangeAttributes)(const char* path, uint32_t attributes);
  bool (*MakeFolder)(const char* path);
  bool (*RemoveFolder)(const char* path);
  bool (*RemoveFile)(const char* path);

  // --- archive: the extraction's progress page, file times, folder listings.
  // The progress members may be null: a table without them shows no progress.
  void (*ProgressBegin)(const char* caption);  // opens the page (".. Installing files ..")
  void (*ProgressFile)(const char* name);      // the item in work
  void (*ProgressCount)(int permille);         // items done, 0..1000
  void (*ProgressBytes)(int permille);         // work done, 0..1000
  void (*PumpMessages)();                      // services the open page, never waits
  void (*ProgressEnd)();                       // closes the page
  // Last-write time in seconds since 1970-01-01 UTC; false when missing.
  bool (*GetWriteTime)(const char* path, int64_t* seconds);
  // Sets last-access and last-write time; false on failure.
  bool (*SetFileTimes)(const char* path, int64_t seconds);
  // Lists every entry of a folder, "." and ".." included when the system
  // reports them: the first name into name (capacity bytes) and a listing to
  // go on with, or null when the folder cannot be listed. ListNext gives the
  // next name, false at the end; ListEnd closes the listing.
  PlatformListing* (*ListFirst)(const char* folder, char* name, size_t capacity);
  bool (*ListNext)(PlatformListing* listing, char* name, size_t capacity);
  void (*ListEnd)(PlatformListing* listing);
};

// The backend in force. Start-up (or a test) installs one before anything
// else runs; the table must outlive every call.
const Platform& Sys();
void SetPlatform(const Platform* platform);

// Backends this build offers (each defined only where it compiles).
const Platform* Win32Platform();
const Platform* PosixPlatform();

// POSIX backend: a path beginning with "<letter>:" names hostFolder + the
// rest (so diskette volumes "A:\setup.001" can live in any folder); null or
// empty hostFolder drops the mapping. Letters are taken in either case.
void MapPosixDrive(char letter, const char* hostFolder);

// Ends the process through the backend; never returns.
[[noreturn]] void EndProcess(int exitCode);

}  // namespace inst
