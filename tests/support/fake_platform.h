// A scripted platform for native tests. It records every message box, answers
// them from a script, can refuse allocations, and turns the end of the process
// into a ProcessEnded exception so a test can check what was shown and that
// nothing ran after it. Files and folders go to the real POSIX backend.
//
//   FakePlatform fake;                  // installs itself; restores on destruction
//   fake.answers = {inst::kIdCancel};
//   EXPECT_THROW(Something(), ProcessEnded);
//   EXPECT_EQ(fake.shown.back().text, "...");
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "winsvc/windows_version.h"

struct ProcessEnded {
  int exitCode;
};

struct BrowseCall {
  inst::WindowHandle owner;
  std::string caption;
  std::string prompt;
  std::string initialFolder;
};

// A shortcut in the scripted link store. An unreadable one stands for a
// damaged file or one that is no shortcut.
struct FakeLink {
  std::string target;
  std::optional<std::string> arguments;
  std::string workingFolder;
  std::string description;
  std::optional<std::string> iconFile;
  int iconIndex = 0;
  bool readable = true;
};

// Orders paths as Windows names files: '\\' and '/' are one separator and
// letter case does not count.
struct WindowsPathLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct ShownMessage {
  std::string text;
  std::string caption;
  unsigned flags;
  inst::WindowHandle owner;
};

class FakePlatform {
 public:
  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  std::vector<ShownMessage> shown;  // every message box, in order
  std::deque<int> answers;          // results of the next boxes; empty: kIdOk
  uint32_t lastError = 0;           // what GetLastErrorCode answers
  std::string systemMessage;        // FormatSystemMessage's text for any code; empty: none
  int allocationsLeft = -1;         // refuse allocations once this reaches 0; -1 never
  std::vector<unsigned> sleeps;     // every SleepMs, in milliseconds
  // TickCount answers ticks and then moves it on by tickStep (a clock that
  // runs tickStep milliseconds per question; 0: time stands still).
  uint32_t ticks = 0;
  uint32_t tickStep = 0;
  int64_t wallClockMs = 0;  // what WallClockMs answers: milliseconds since 1970 UTC

  // winsvc: the Windows to pretend to be (zero: nothing could be gathered),
  // how often the facts were asked for, and the answer about rights. The
  // gathered facts are forgotten when a fake is installed and removed.
  inst::WindowsFacts windowsFacts{};
  int windowsFactQueries = 0;
  bool administrator = false;

  // --- archive: the progress page as it was driven (files go to POSIX)
  std::vector<std::string> progressCaptions;  // every ProgressBegin
  std::vector<std::string> progressFiles;     // every ProgressFile, in order
  std::vector<int> countBar;                  // every ProgressCount position
  std::vector<int> bytesBar;                  // every ProgressBytes position
  int pumps = 0;                              // PumpMessages calls
  std::vector<uint32_t> pumpTicks;            // the clock (ticks) at every PumpMessages
  int progressEnds = 0;                       // ProgressEnd calls
  // A step's notice: every text opened, the closes, and what a close answers.
  std::vector<std::string> notices;
  int noticeEnds = 0;
  int noticeAnswer = 0;

  // --- shell: the special folders each library knows (a CSIDL missing from a
  // map: that library gives nothing), the folder picker's answer (none:
  // Cancel) with every call, and every path opened with the shell.
  std::map<int, std::string> shell32Folders;   // SHGetSpecialFolderPathA
  std::map<int, std::string> shFolderFolders;  // SHGetFolderPathA
  std::optional<std::string> browseAnswer;
  std::vector<BrowseCall> browses;
  std::vector<std::string> shellOpens;

  // --- shell links: the scripted link store by path as Windows compares them (a
  // test places foreign shortcuts here), paths whose writes are refused,
  // every read in order, the outside programs run (with the answer file's
  // folder, null runProgram: nothing starts) and the windows brought forward.
  std::map<std::string, FakeLink, WindowsPathLess> links;
  std::function<bool(const std::string& linkPath)> refuseLink;  // true: the write fails
  int32_t refusedStatus = static_cast<int32_t>(0x80070005u);      // E_ACCESSDENIED
  std::vector<std::string> linkReads;
  std::string tempFolder;  // where MakeTempFile makes files; empty: it fails
  std::function<bool(const std::string& program, const std::string& commandLine)> runProgram;
  std::vector<std::string> commandLines;
  std::vector<inst::WindowHandle> broughtToTop;

  // --- pages: the drive type of each letter A..Z (kDriveUnknown: not listed)
  unsigned driveTypes[26] = {};

  // --- faults of written files (reading goes to POSIX untouched). Write
  // accepts writeLimit bytes in all, over every file, then comes up short
  // (-1: no limit); Close reports lost bytes for every file written to once
  // closeFails is set. Both count what reached the files in bytesWritten.
  // The rollback journal (engine/rollback.h) is written and closed as it is.
  int64_t writeLimit = -1;
  bool closeFails = false;
  int64_t bytesWritten = 0;
  std::vector<std::string> createdFiles;  // every CreateForWrite or CreateNew that succeeded, in order

  // --- registry: keys by "<root in hex>\\<subkey>" in upper case (subkeys
  // listed in name order, as Windows lists them), their values by name.
  struct RegistryValue {
    uint32_t type;
    std::string data;
    bool operator==(const RegistryValue&) const = default;
  };
  std::map<std::string, std::map<std::string, RegistryValue>> registry;
  std::set<std::string> readOnlyKeys;  // exist, but full access is refused
  int openKeys = 0;                    // opened and not yet closed
  static std::string KeyName(uint32_t root, const std::string& subkey);
  void AddKey(uint32_t root, const std::string& subkey);
  bool HasKey(uint32_t root, const std::string& subkey) const;

  // --- processes: every start, with the folder it ran in; run answers each
  // (exit code and what it writes to standard output).
  struct ProcessRun {
    std::string commandLine;
    std::string folder;
    bool captured;  // its output went to a file
  };
  struct ProcessAnswer {
    uint32_t exitCode;
    std::string output;
    bool started = true;
  };
  std::vector<ProcessRun> runs;
  std::function<ProcessAnswer(const ProcessRun&)> run;
  std::string currentFolder;  // what the seam reports as current; empty: the real one
  bool outputOpens = true;                  // OpenProcessOutput succeeds
  bool capturedOutputReadable = true;       // OpenCapturedOutput succeeds
  std::set<std::string> programFiles;       // names SearchProgramFile finds

  // The table, for tests that want to change one entry (copy, edit, SetPlatform).
  inst::Platform table;

  static FakePlatform& Current();

 private:
  const inst::Platform* previous_;
};
