// Running the device console utility and reading what it says. Every
// operation answers a DriverResult; results combine by keeping the smaller
// value, so the worst error survives.
#pragma once

#include <cstdint>

#include "format/devcon_crc.h"
#include "steps/driver_list.h"

namespace inst {

enum DriverResult : int {
  kDriverOk = 1,
  kDriverNoTempName = -1,
  kDriverNoOutputFile = -2,
  kDriverNoCommandLine = -3,
  kDriverNotStarted = -4,
  kDriverOutputUnreadable = -15,
  kDriverBadCommand = -18,  // devcon's exit code 3
};

// devcon's exit codes.
enum : uint32_t { kDevconDone = 0, kDevconRestart = 1, kDevconFailed = 2, kDevconUsage = 3 };

// Devices found, handled, updated, needing a restart.
struct DeviceCounters {
  int32_t found;
  int32_t handled;
  int32_t updated;
  int32_t restart;
};

// "program" "command" ["arg1" ["arg2"]], run in folder (when given) with its
// output appended to outputPath (when given). An argument holding a double
// quote is refused (kDriverNoCommandLine): it could end its quoting and add
// arguments of its own.
int RunDevcon(const char* program, const char* folder, const char* outputPath, const char* command,
              const char* arg1, const char* arg2, uint32_t* exitCode);
// Runs in the file's folder with the file's name as argument 1.
int RunDevconInFolder(const char* program, const char* filePath, const char* command, const char* arg2,
                      uint32_t* exitCode);

int CountMatchingDevices(const char* program, const char* hardwareId, int32_t* count, uint32_t* exitCode);

// Without hardwareId: zeroes the counters and answers kDriverOk. The answer
// is the smaller of this run's and previous.
int UpdateMatchingDevices(int previous, const char* program, const char* hardwareId, const char* infPath,
                          bool onlyFamily, bool onlyOthers, DeviceCounters* counters);

// 1 when devcon ran (added: package added; restart: a restart is needed), 0
// when it could not run, kDriverBadCommand on exit code 3.
int AddDriverPackage(const char* program, const char* infPath, bool* added, bool* restart);

// Packages in the driver store whose provider and class match the patterns
// (upper case); their names go into names (capacity places, heap copies the
// caller frees), and with remove each is deleted. Answers the number that
// matched, kDriverNoTempName, or 0 when devcon could not run; exitCodes gets
// one bit per exit code seen.
int RemoveDriverPackages(const char* program, const char* providerPattern, const char* classPattern, char** names,
                         int capacity, bool remove, uint32_t* exitCodes);

// 0 when text and pattern match on their letters and digits ('#' in the
// pattern stands for a run of other characters in the text); otherwise the
// difference of the first characters that differ.
int MatchDriverText(const char* text, const char* pattern);

// 1 verified; 0 no entry vouches for it; -1 it cannot be opened; -2 no
// memory; -3 its length or CRC differ.
int VerifyDevcon(const DriverEntry* list, const char* devconPath);

}  // namespace inst
