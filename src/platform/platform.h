// The platform seam: everything the portable core needs from the operating
// system goes through one table of function pointers. The stub installs the
// Win32 backend, the native tools the POSIX backend, and tests a scripted fake
// (tests/support/fake_platform.h) that can answer message boxes, refuse
// memory or catch the end of the process.
//
// Rules for backends:
//  - OpenRead opens regular files only: a device or a pipe would never end;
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
struct PlatformFind;         // an open folder listing, owned by the backend (winsvc)
struct WindowsFacts;         // winsvc/windows_version.h
struct PlatformKey;          // an open registry key, owned by the backend that opened it
struct PlatformProcess;      // a started program, owned by the backend that started it

// Message box flags and results, with the values Windows gives them.
enum : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNo = 0x4,
  kMbIconQuestion = 0x20,
  kMbIconExclamation = 0x30,
  kMbIconInformation = 0x40,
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
  kAttrReparsePoint = 0x400,  // a link, junction or mount point: never walked into nor deleted through
  kAttrCompressed = 0x800,
};

// Drive types of a root folder, with the values Windows gives them.
enum : unsigned {
  kDriveUnknown = 0,
  kDriveNoRootDir = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveCdRom = 5,
  kDriveRamDisk = 6,
};

// One entry of a folder listing (winsvc).
struct FoundFile {
  uint32_t attributes;  // Windows attribute bits; a link carries kAttrReparsePoint
  uint16_t dosDate;     // last write, local time: years since 1980 << 9 | month << 5 | day
  uint16_t dosTime;     // hours << 11 | minutes << 5 | seconds / 2
  uint64_t size;
  char shortName[14];   // the 8.3 name; empty when the system has none for the entry
  char longName[260];
};

// A moment in UTC, broken down as Windows' SYSTEMTIME.
struct WallTime {
  uint16_t year, month, day, hour, minute, second, millisecond;
};

// Path buffers that the shell members fill (MAX_PATH).
constexpr size_t kShellPathSize = 260;

// What a shortcut file holds; absent texts are not set (an empty text is
// set). No hot key and no show command.
struct ShellLinkFields {
  const char* target;
  const char* arguments;      // may be null
  const char* workingFolder;
  const char* description;
  const char* iconFile;       // may be null: no icon
  int iconIndex;
};
enum : int { kLinkTarget = 0, kLinkWorkingFolder = 1 };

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
  size_t (*Write)(PlatformFile* file, const void* buffer, size_t bytes);  // short on failure
  bool (*Seek)(PlatformFile* file, uint64_t offsetFromStart);
  // Closes the file whatever happens; false when bytes written earlier did not
  // all reach it (a backend that buffers writes them out here).
  bool (*Close)(PlatformFile* file);

  // --- the file system
  int32_t (*QueryAttributes)(const char* path);  // attribute word, or -1 when missing
  bool (*ChangeAttributes)(const char* path, uint32_t attributes);
  bool (*MakeFolder)(const char* path);
  bool (*RemoveFolder)(const char* path);
  bool (*RemoveFile)(const char* path);

  // --- winsvc: Windows facts, rights, folder listings, current folder, free space
  // Fills the version fields (versionRecordSize stays 0 when no version could be
  // obtained), the machine's processor and the WOW64 flag.
  void (*QueryWindowsFacts)(WindowsFacts* facts);
  // The Administrators group is present and enabled for the calling thread.
  bool (*QueryAdministrator)();
  // Starts a listing of the entries that match pattern (wildcards '*' and
  // '?'); fills the first entry. Null when nothing matches or it fails.
  PlatformFind* (*ListFirst)(const char* pattern, FoundFile* found);
  bool (*ListNext)(PlatformFind* find, FoundFile* found);  // false when no entry is left
  void (*ListClose)(PlatformFind* find);
  // The length of the current folder's text; the text and its terminator are
  // written only when the length is below capacity. 0 on failure.
  size_t (*QueryCurrentFolder)(char* buffer, size_t capacity);
  // The free space of the drive whose root is given ("C:\\"); false when it
  // cannot be asked.
  bool (*QueryDiskFreeSpace)(const char* root, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                           uint32_t* freeClusters);

  // --- install record
  // Opens for writing at the end (every write lands after what the file holds),
  // creating the file when it is missing. Null when it cannot be opened.
  PlatformFile* (*OpenAppend)(const char* path);

  // --- archive: the extraction's progress page and file times.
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

  // --- shell: special folders, the folder picker, opening with the shell.
  // Buffers hold kShellPathSize bytes. Every member may be null (a backend
  // without a shell); callers then act as if the system answered no.
  // SHELL32's SHGetSpecialFolderPathA (create flag off); false when the
  // library or the export is missing or the call answers false.
  bool (*ShellSpecialFolderPath)(int csidl, char* buffer);
  // SHFOLDER's SHGetFolderPathA (no token, flags 0); true only when it is
  // there and answers exactly 0.
  bool (*ShellFolderPath)(int csidl, char* buffer);
  // The folder picker; true with the chosen folder's path in buffer, false on
  // Cancel or when the choice has no file-system path.
  bool (*ShellBrowseFolder)(WindowHandle owner, const char* caption, const char* prompt,
                            const char* initialFolder, char* buffer);
  // Opens path with its default action, shown normally; failures are ignored.
  void (*ShellOpen)(WindowHandle owner, const char* path);

  // --- shell links, the outside link reader and the window order.
  // Writes a shortcut through the shell's link object (COM initialised for
  // the call). Answers the shell's status: 0 or positive on success.
  int32_t (*WriteShellLink)(const char* linkPath, const ShellLinkFields* fields);
  // Reads one field of a shortcut (kLinkTarget, kLinkWorkingFolder) into
  // buffer; false when the file is missing, is no shortcut or the field
  // cannot be read.
  bool (*ReadShellLink)(const char* linkPath, int field, char* buffer);
  // Creates an empty, uniquely named file in folder whose name begins with
  // prefix (GetTempFileNameA, unique number 0); its path into buffer.
  bool (*MakeTempFile)(const char* folder, const char* prefix, char* buffer);
  // Starts program (never searched for) with commandLine, without a window,
  // and waits for its end without a time limit; false when it cannot start.
  bool (*RunAndWait)(const char* program, const char* commandLine);
  // Brings a window to the top of the window order.
  void (*BringToTop)(WindowHandle window);

  // --- pages: the folder page's drive list
  // The drive type of a root folder ("C:\\"), a kDrive... value.
  unsigned (*QueryDriveType)(const char* root);

  // --- streaming extraction: a file written beside its target takes the
  // target's place. Replaces an existing file (not a read-only one, as on
  // Windows); false on failure, and the source then stays where it is.
  bool (*MoveReplacing)(const char* from, const char* to);

  // --- registry: keys addressed by a predefined root (its Windows value,
  // 0x80000000..0x80000006) and a subkey path. Null where a backend has none.
  // Opens with full access; null when the key is missing or access is refused.
  PlatformKey* (*RegistryOpen)(uint32_t root, const char* subkey);
  // Creates the key (or opens it when it exists); null on failure.
  PlatformKey* (*RegistryCreate)(uint32_t root, const char* subkey);
  void (*RegistryClose)(PlatformKey* key);
  // Copies a value's data; *size holds the room offered and receives the
  // data's size. False when the value is missing or larger than the room.
  bool (*RegistryQueryValue)(PlatformKey* key, const char* name, void* data, uint32_t* size);
  // The name of the subkey at index; false when there is none (or it does not fit).
  bool (*RegistryEnumSubkey)(PlatformKey* key, uint32_t index, char* name, uint32_t capacity);
  // type: kRegistryDword or kRegistryText, with the values Windows gives them.
  bool (*RegistrySetValue)(PlatformKey* key, const char* name, uint32_t type, const void* data, uint32_t size);
  // Deletes one key below root (a key that still has subkeys may be refused).
  bool (*RegistryDeleteKey)(uint32_t root, const char* subkey);

  // --- processes: outside programs, their captured output and the folders
  // they run in. Null where a backend has none.
  // Opens a file for appending (created when missing), shared for reading and
  // writing, with a handle a started program can inherit; null on failure.
  PlatformFile* (*OpenProcessOutput)(const char* path);
  // Starts commandLine without a console window of its own. With output, its
  // standard output goes there (input and error to none) and handles are
  // inherited; without, it gets the installer's own start-up data. Null on failure.
  PlatformProcess* (*StartProcess)(const char* commandLine, PlatformFile* output);
  // Waits without a time limit, reads the exit code and releases the process.
  bool (*WaitProcess)(PlatformProcess* process, uint32_t* exitCode);
  bool (*ChangeCurrentFolder)(const char* path);
  // The full path with the long form of every part (the full path alone when
  // the long form cannot be had); the length, 0 on failure or when it does
  // not fit below capacity.
  size_t (*QueryFullLongPath)(const char* path, char* buffer, size_t capacity);
  // Whether a program file of that name lies in the folders a program search
  // covers (the installer's folder, the system folders, the PATH); nothing is
  // loaded or started.
  bool (*SearchProgramFile)(const char* name);

  // --- processes (continued): a captured output read back, shared for
  // writing as well, since a helper of the ended program (a console host)
  // may hold the file open a moment longer. Null where a backend has none;
  // callers then read with OpenRead.
  PlatformFile* (*OpenCapturedOutput)(const char* path);

  // --- work files: creates the file only where nothing stands yet (no file,
  // folder or link of that name), so an existing file is never truncated and
  // no link is followed; null on failure, with the last error set. The file
  // is open for reading as well: after a Seek, Read gives back what was
  // written (the rollback journal reads its records back through the handle
  // that keeps other runs out); Seek again before the next write.
  PlatformFile* (*CreateNew)(const char* path);

  // --- the pace of long work: milliseconds from an arbitrary start,
  // wrapping at 2^32 (compare differences only).
  uint32_t (*TickCount)();
  // --- a file open for writing stamped before it is closed, so that no
  // further path lookup is needed: last-access and last-write time (closing
  // keeps them), and the read-only attribute (the open handle stays
  // writable). False on failure, or where the system cannot do it by
  // handle; the caller then falls back to the path.
  bool (*SetOpenFileTimes)(PlatformFile* file, int64_t seconds);
  bool (*SetOpenFileReadOnly)(PlatformFile* file);
  // --- the purge: true when the file at path is no link and is not reached
  // through one (some systems list a link to a file as a plain file, and
  // what is done to it there is done to what it points to). Null: the
  // listing's attributes tell links apart.
  bool (*IsUnlinkedFile)(const char* path);

  // --- a step's notice: a modeless message page (template INSTALLFILES,
  // Back/Next and Cancel) with a text, shown while a step works without
  // servicing windows. Null where a backend has none.
  void (*NoticeBegin)(const char* text);  // opens the page and draws it once
  // Services what was queued for the page meanwhile, then closes it: 124 when
  // the user confirmed "Terminate installation?" on it, else 0.
  int (*NoticeEnd)();

  // --- rollback: an earlier file is kept under a new name while the run
  // replaces or removes it. Moves the file at from to the name to, on the
  // same volume, never replacing anything there; refuses a
  // read-only file, as the installer stops at one. False on failure, and
  // from then stays where it is.
  bool (*MoveAside)(const char* from, const char* to);
  // Hands what a file's writes left in the process's own buffers to the
  // system, so that a process killed later loses none of it. Null where
  // writes are not buffered.
  bool (*FlushFile)(PlatformFile* file);
  // --- the log's time stamps: the time now in UTC, as the system breaks it
  // down. Null where a backend has no clock; the log then stamps zeros.
  void (*QueryUtcTime)(WallTime* time);
  // --- the uninstall: deletes one value of an open key; false when it is
  // missing or cannot be deleted. Null where a backend has no registry.
  bool (*RegistryDeleteValue)(PlatformKey* key, const char* name);
};

enum : uint32_t { kRegistryText = 1, kRegistryDword = 4 };

// The backend in force. Start-up (or a test) installs one before anything
// else runs; the table must outlive every call.
const Platform& Sys();
void SetPlatform(const Platform* platform);

// Backends this build offers (each defined only where it compiles).
const Platform* Win32Platform();
// The Win32 backend with the registry and process members filled in, for
// stubs whose sequence includes the optional product steps. The members that
// show pages are null in both: the shell binds them (shell/shell_platform.h).
const Platform* Win32PlatformWithSteps();
const Platform* PosixPlatform();

// POSIX backend: a path beginning with "<letter>:" names hostFolder + the
// rest (so diskette volumes "A:\setup.001" can live in any folder); null or
// empty hostFolder drops the mapping. Letters are taken in either case.
void MapPosixDrive(char letter, const char* hostFolder);

// Ends the process through the backend; never returns.
[[noreturn]] void EndProcess(int exitCode);

}  // namespace inst
