/*
 * Runs the device console utility as a child process on a quoted command line and parses what it
 * prints. Commands whose output is read first create a TempOutput, a file the system names in the
 * current folder, then read it through a LineReader, and remove it whatever the outcome. RunDevcon
 * is the only place a process starts, and every other operation builds on it. Results combine by
 * keeping the smaller DriverResult. VerifyDevcon checks the utility's file against a length and
 * CRC-32 vouched for by the driver list.
 */
#include "steps/devcon.h"

#include <cstdlib>
#include <cstring>

#include "core/install_state.h"
#include "core/log.h"
#include "platform/platform.h"
#include "text/text.h"
#include "winsvc/paths.h"

namespace inst {

namespace {

// ReadLine splits a device line longer than 255 characters into pieces, so each later piece is
// tested on its own against the "PCI\VEN_" prefix.
constexpr size_t kDeviceLineSize = 256;   // lines of at most 255 characters
constexpr size_t kPackageLineSize = 80;   // dp_enum lines: at most 79
// QueryFullLongPath gets this size as its limit, both for the devcon path and for each candidate
// path it is compared with.
constexpr size_t kWorkBufferSize = 1024;  // full paths while verifying

// Reads a captured output file as text lines: a line of up to size - 1
// characters, its "\n" kept; "\r\n" reads as "\n"; a longer line comes in
// pieces.
struct LineReader {
  PlatformFile* file;
  char buffer[512];
  // have counts the bytes from the last Read and next indexes the next one to hand out; next ==
  // have means the buffer is spent.
  size_t have;
  size_t next;
};

// Refills the buffer when it is spent and answers -1 once Read returns no bytes. Otherwise it
// answers the byte as 0..255, so a byte of 0xFF cannot be taken for the end.
int NextByte(LineReader* reader) {
  if (reader->next == reader->have) {
    reader->have = Sys().Read(reader->file, reader->buffer, sizeof reader->buffer);
    reader->next = 0;
    if (reader->have == 0) return -1;
  }
  return static_cast<unsigned char>(reader->buffer[reader->next++]);
}

// Stops one short of size to leave room for the terminator. Answers false only when nothing was
// stored, so end of file ends the caller's loop while a blank line "\n" still counts. Each '\r' is
// dropped wherever it stands, not only before '\n'.
bool ReadLine(LineReader* reader, char* line, size_t size) {
  size_t length = 0;
  while (length + 1 < size) {
    int c = NextByte(reader);
    if (c < 0) break;
    if (c == '\r') continue;
    line[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[length] = '\0';
  return length > 0;
}

bool StartsWith(const char* text, const char* start) { return std::strncmp(text, start, std::strlen(start)) == 0; }

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Tries each start position in text. An empty part matches at once, and after the loop as well
// when text is empty.
bool ContainsIgnoringCase(const char* text, const char* part) {
  size_t n = std::strlen(part);
  for (; *text; ++text) {
    size_t i = 0;
    while (i < n && Upper(text[i]) == Upper(part[i])) ++i;
    if (i == n) return true;
  }
  return n == 0;
}

// Both characters are folded to upper case. The answer is true only when the two strings end
// together, since a '\0' differs from any other character.
bool SameIgnoringCase(const char* a, const char* b) {
  for (; Upper(*a) == Upper(*b); ++a, ++b) {
    if (*a == '\0') return true;
  }
  return false;
}

// The captured output of one devcon run: a file the system names in the
// current folder, removed again whatever happens.
struct TempOutput {
  // MakeTempFile fills path. made records whether the file exists, so RemoveTempOutput deletes
  // only a file that was made, and a second call does nothing.
  char path[kPathBufferSize];
  bool made;
};

bool MakeTempOutput(TempOutput* temp) {
  // On a platform without MakeTempFile no file is made, and callers answer kDriverNoTempName.
  temp->made = Sys().MakeTempFile && Sys().MakeTempFile(".", "insdcon", temp->path);
  return temp->made;
}

void RemoveTempOutput(TempOutput* temp) {
  if (temp->made) Sys().RemoveFile(temp->path);
  temp->made = false;
}

PlatformFile* OpenOutput(const char* path) {
  // OpenCapturedOutput is used when the platform has it; otherwise the file is opened as a plain
  // read.
  return Sys().OpenCapturedOutput ? Sys().OpenCapturedOutput(path) : Sys().OpenRead(path);
}

// A null argument holds no quote, so absent arguments pass the check.
bool HasQuote(const char* text) { return text && std::strchr(text, '"'); }

}  // namespace

// Opens the output file before moving into folder, and moves back afterwards only if the earlier
// folder query fit the buffer. exitCode is written only when the process started and was waited
// for.
int RunDevcon(const char* program, const char* folder, const char* outputPath, const char* command,
              const char* arg1, const char* arg2, uint32_t* exitCode) {
  const Platform& sys = Sys();
  if (!sys.StartProcess) return kDriverNotStarted;
  PlatformFile* output = nullptr;
  if (outputPath) {
    output = sys.OpenProcessOutput(outputPath);
    if (!output) return kDriverNoOutputFile;
  }
  char previous[kPathBufferSize];
  bool moved = false;
  if (folder) {
    size_t length = sys.QueryCurrentFolder(previous, sizeof previous);
    // A length of 0, or one that fills the buffer, leaves previous unusable: the folder is still
    // changed but never restored.
    moved = length > 0 && length < sizeof previous;
    sys.ChangeCurrentFolder(folder);
  }
  int result = kDriverOk;
  char* line = nullptr;
  // With a quote anywhere, line stays null, nothing starts, and the answer is
  // kDriverNoCommandLine.
  if (!HasQuote(program) && !HasQuote(command) && !HasQuote(arg1) && !HasQuote(arg2)) {
    // q1 and q2 open the quotes of the optional arguments, and arg2 is used only after arg1, so an
    // absent argument adds only null pieces; arg2 without arg1 is dropped.
    const char* q1 = arg1 ? "\"" : nullptr;
    const char* q2 = arg1 && arg2 ? "\"" : nullptr;
    line = TryJoinTexts({"\"", program, "\" \"", command, "\" ", q1, arg1, q1 ? "\" " : nullptr, q2,
                         arg1 ? arg2 : nullptr, q2 ? "\" " : nullptr});
  }
  if (!line) {
    result = kDriverNoCommandLine;
  } else {
    PlatformProcess* process = sys.StartProcess(line, output);
    if (!process) {
      result = kDriverNotStarted;
    } else {
      uint32_t code = 0;
      sys.WaitProcess(process, &code);
      LogProgram(line, code);
      if (exitCode) *exitCode = code;
    }
  }
  if (output) sys.Close(output);
  if (moved) sys.ChangeCurrentFolder(previous);
  FreeAndClear(&line);
  return result;
}

// Copies filePath and cuts it at the last separator, passing the directory as folder and the file
// name as arg1; for "C:\D\x.inf", devcon runs in "C:\D" with "x.inf".
int RunDevconInFolder(const char* program, const char* filePath, const char* command, const char* arg2,
                      uint32_t* exitCode) {
  char* folder = TryJoinTexts({filePath});
  if (!folder) return kDriverNoCommandLine;
  char* cut = nullptr;
  for (char* p = folder; *p; ++p) {
    if (IsPathSeparator(*p)) cut = p;
  }
  int result;
  if (cut) {
    *cut = '\0';
    result = RunDevcon(program, folder, nullptr, command, cut + 1, arg2, exitCode);
  } else {
    // A bare name lies in the current folder already.
    result = RunDevcon(program, nullptr, nullptr, command, folder, arg2, exitCode);
  }
  FreeAndClear(&folder);
  return result;
}

// Runs "find" for the id into a temporary file. The count comes from the first line containing
// "matching device", read by atoi from the line's start; with no such line it is 0. count is set
// only when the output could be opened.
int CountMatchingDevices(const char* program, const char* hardwareId, int32_t* count, uint32_t* exitCode) {
  TempOutput temp;
  if (!MakeTempOutput(&temp)) return kDriverNoTempName;
  int result = RunDevcon(program, nullptr, temp.path, "find", hardwareId, nullptr, exitCode);
  if (result == kDriverOk) {
    int32_t found = 0;
    LineReader reader = {OpenOutput(temp.path), {}, 0, 0};
    if (!reader.file) {
      result = kDriverOutputUnreadable;
    } else {
      char line[kDeviceLineSize];
      while (ReadLine(&reader, line, sizeof line)) {
        if (std::strstr(line, "matching device")) {
          // atoi reads only the leading digits, e.g. "3 matching device(s) found." gives 3.
          found = std::atoi(line);
          break;
        }
      }
      Sys().Close(reader.file);
      if (count) *count = found;
    }
  }
  RemoveTempOutput(&temp);
  return result;
}

// Counts each output line that starts with "PCI\VEN_" as found, filters by the family marker, then
// runs "update" with the INF and the line's hardware id. Counting starts from the current
// counters, so repeated calls accumulate; they are written back only when the whole run stayed
// kDriverOk.
int UpdateMatchingDevices(int previous, const char* program, const char* hardwareId, const char* infPath,
                          bool onlyFamily, bool onlyOthers, DeviceCounters* counters) {
  if (!hardwareId) {
    if (counters) *counters = DeviceCounters{};
    // A null id zeroes counters even when previous carries an error; the answer is previous when
    // it is below kDriverOk, else kDriverOk.
    return previous < kDriverOk ? previous : kDriverOk;
  }
  DeviceCounters work = counters ? *counters : DeviceCounters{};
  TempOutput temp;
  int result = kDriverOk;
  if (!MakeTempOutput(&temp)) {
    result = kDriverNoTempName;
  } else {
    result = RunDevcon(program, nullptr, temp.path, "find", hardwareId, nullptr, nullptr);
    // The reader starts without a file, so the loop condition and the close below still hold when
    // "find" failed.
    LineReader reader = {nullptr, {}, 0, 0};
    if (result == kDriverOk) {
      reader.file = OpenOutput(temp.path);
      if (!reader.file) result = kDriverOutputUnreadable;
    }
    char line[kDeviceLineSize];
    while (result == kDriverOk && ReadLine(&reader, line, sizeof line)) {
      if (!StartsWith(line, "PCI\\VEN_")) continue;
      ++work.found;
      bool family = std::strstr(line, "SORVI(R)") != nullptr;
      // The filter applies only when exactly one flag is set: true/true and false/false handle
      // every device, onlyFamily keeps lines with the marker, and onlyOthers keeps lines without
      // it.
      if (onlyFamily != onlyOthers && family != onlyFamily) continue;
      ++work.handled;
      // The hardware id with its revision ends at the first '\' after "REV".
      // A line without one names no id devcon could be given: the device is
      // left alone and, handled but not updated, sends the user to the
      // manual instructions.
      char* rev = std::strstr(line, "REV");
      char* end = rev ? std::strchr(rev, '\\') : nullptr;
      if (!end) continue;
      *end = '\0';
      // An exit code of kDevconFailed, or any unlisted value, leaves the device handled but not
      // updated, and raises no error.
      uint32_t code = kDevconFailed;
      int run = RunDevconInFolder(program, infPath, "update", line, &code);
      if (run != kDriverOk) {
        // A run failure or the usage code sets result, which ends the loop at its next test.
        result = run;
      } else if (code == kDevconUsage) {
        result = kDriverBadCommand;
      } else if (code == kDevconRestart) {
        ++work.restart;
        ++work.updated;
      } else if (code == kDevconDone) {
        ++work.updated;
      }
    }
    if (reader.file) Sys().Close(reader.file);
    RemoveTempOutput(&temp);
  }
  if (result == kDriverOk && counters) *counters = work;
  // The smaller of this run's result and previous survives, so an earlier error outranks a later
  // success.
  return result < previous ? result : previous;
}

// Runs "dp_add" with the INF's name in its folder. If devcon cannot run, the answer is 0 and added
// and restart are untouched; they are also left as they were on exit code 3.
int AddDriverPackage(const char* program, const char* infPath, bool* added, bool* restart) {
  uint32_t code = kDevconFailed;
  if (RunDevconInFolder(program, infPath, "dp_add", nullptr, &code) != kDriverOk) return 0;
  if (code == kDevconUsage) return kDriverBadCommand;
  if (added) *added = code == kDevconDone || code == kDevconRestart;
  if (restart) *restart = code == kDevconRestart;
  return 1;
}

// Reads the driver store's list from "dp_enum", upper-cased line by line, and takes each line that
// starts with "OEM" and holds ".INF" as a package name. The next two lines are its details, and
// only those beginning with a blank are searched for "PROVIDER:" and "CLASS:". A package counts
// when both patterns match.
int RemoveDriverPackages(const char* program, const char* providerPattern, const char* classPattern, char** names,
                         int capacity, bool remove, uint32_t* exitCodes) {
  TempOutput temp;
  if (!MakeTempOutput(&temp)) return kDriverNoTempName;
  uint32_t code = 0;
  uint32_t seen = 0;
  int count = 0;
  if (RunDevcon(program, nullptr, temp.path, "dp_enum", nullptr, nullptr, &code) != kDriverOk) {
    RemoveTempOutput(&temp);
    return 0;
  }
  // seen gets bit n for each exit code n below 32, dp_enum's first; codes 0 and 1 give 0x3.
  if (code < 32) seen |= 1u << code;
  LineReader reader = {OpenOutput(temp.path), {}, 0, 0};
  char name[kPackageLineSize];
  // An unreadable output file gives count 0 with only dp_enum's bit set, not an error code.
  bool reading = reader.file != nullptr;
  while (reading && ReadLine(&reader, name, sizeof name)) {
    for (char* p = name; *p; ++p) *p = Upper(*p);
    if (!StartsWith(name, "OEM") || !std::strstr(name, ".INF")) continue;
    // The newline is cut off so the name can be passed as an argument and stored.
    if (char* feed = std::strchr(name, '\n')) *feed = '\0';
    bool provider = false;
    bool kind = false;
    for (int i = 0; i < 2; ++i) {
      char line[kPackageLineSize];
      if (!ReadLine(&reader, line, sizeof line)) {
        // When the file ends within the two detail lines, the scan stops and the package being
        // read is not counted.
        reading = false;
        break;
      }
      for (char* p = line; *p; ++p) *p = Upper(*p);
      if (line[0] != ' ') continue;
      if (const char* at = std::strstr(line, "PROVIDER:")) {
        // at + 9 skips "PROVIDER:", and MatchDriverText passes over the blanks after it.
        provider = provider || MatchDriverText(at + 9, providerPattern) == 0;
      }
      if (const char* at = std::strstr(line, "CLASS:")) kind = kind || MatchDriverText(at + 6, classPattern) == 0;
    }
    if (!reading || !provider || !kind) continue;
    if (names && count < capacity) {
      names[count] = TryJoinTexts({name});
      // A failed copy stops the scan before this package is counted or deleted; names already
      // copied stay for the caller.
      if (!names[count]) break;
    }
    // count keeps rising past capacity, so it can exceed the number of names stored.
    ++count;
    if (remove) {
      uint32_t deleted = 0;
      if (RunDevcon(program, nullptr, nullptr, "dp_delete", name, nullptr, &deleted) == kDriverOk && deleted < 32) {
        seen |= 1u << deleted;
      }
    }
  }
  if (reader.file) Sys().Close(reader.file);
  RemoveTempOutput(&temp);
  if (exitCodes) *exitCodes = seen;
  return count;
}

// Skips characters that are neither letters nor digits on both sides, then compares the next
// letter or digit of each exactly, so case matters. For pattern "A#B", text "A B" gives 0 but "AB"
// gives 'B' - '#', since '#' needs a separator there. Extra letters after the pattern's end do not
// match.
int MatchDriverText(const char* text, const char* pattern) {
  for (;;) {
    while (*pattern && *pattern != '#' && !IsAlnum(*pattern)) ++pattern;
    if (*pattern == '#') {
      // Needs at least one separator in the text here.
      if (*text == '\0' || IsAlnum(*text)) return static_cast<unsigned char>(*text) - '#';
      while (*text && !IsAlnum(*text)) ++text;
      ++pattern;
      continue;
    }
    while (*text && !IsAlnum(*text)) ++text;
    if (*text != *pattern) return static_cast<unsigned char>(*text) - static_cast<unsigned char>(*pattern);
    if (*text == '\0') return 0;
    ++text;
    ++pattern;
  }
}

// Resolves devconPath to a full long path and takes its file name. A vouching entry must have a
// key that contains that name, a value that holds a comma, and a key that resolves below
// DestFolders[0] + "\Program" to the same path, ignoring case. The first such entry's length and
// CRC are then checked against the file. A null list, an unresolved path or no vouching entry
// answers 0.
int VerifyDevcon(const DriverEntry* list, const char* devconPath) {
  if (!list) return 0;
  char* devcon = static_cast<char*>(AllocZeroed(kWorkBufferSize));
  char* candidate = static_cast<char*>(AllocZeroed(kWorkBufferSize));
  int result = 0;
  if (!devcon || !candidate) {
    result = -2;
  } else if (Sys().QueryFullLongPath && Sys().QueryFullLongPath(devconPath, devcon, kWorkBufferSize) > 0) {
    const char* fileName = devcon;
    for (const char* p = devcon; *p; ++p) {
      if (IsPathSeparator(*p)) fileName = p + 1;
    }
    const DriverEntry* vouching = nullptr;
    // A path ending in a separator leaves an empty file name, and no entry is tried.
    for (const DriverEntry* entry = list; *fileName && entry && !vouching; entry = entry->next) {
      if (!entry->key || !entry->value || !ContainsIgnoringCase(entry->key, fileName)) continue;
      // A key "x\devcon.exe" gives the candidate DestFolders[0] + "\Program\x\devcon.exe".
      char* joined = TryJoinTexts({g_install.DestFolders[0], "\\Program", "\\", entry->key});
      if (!joined) {
        result = -2;
        break;
      }
      bool same = Sys().QueryFullLongPath(joined, candidate, kWorkBufferSize) > 0 && SameIgnoringCase(candidate, devcon);
      FreeAndClear(&joined);
      if (same && std::strchr(entry->value, ',')) vouching = entry;
    }
    if (vouching) {
      // strtoul reads the decimal length up to the comma; the CRC is read as hex from the
      // character after it.
      unsigned long length = std::strtoul(vouching->value, nullptr, 10);
      unsigned long crc = std::strtoul(std::strchr(vouching->value, ',') + 1, nullptr, 16);
      uint32_t* table = static_cast<uint32_t*>(AllocZeroed(256 * sizeof(uint32_t)));
      PlatformFile* file = Sys().OpenRead(devcon);
      if (!file) {
        result = -1;
      } else if (!table || !MakeDevconCrcTable(table)) {
        result = -2;
      } else {
        uint32_t sum = 0;
        uint64_t size = 0;
        uint8_t piece[256];
        // size adds each piece read, so both the byte count and the running CRC, seeded with 0,
        // cover the whole file.
        for (size_t got; (got = Sys().Read(file, piece, sizeof piece)) > 0; size += got) {
          sum = DevconCrc(sum, piece, static_cast<uint32_t>(got), table);
        }
        // Both length and CRC must match; a mismatch in either gives -3.
        result = sum == crc && size == length ? 1 : -3;
      }
      if (file) Sys().Close(file);
      FreeBlock(table);
    }
  }
  FreeBlock(devcon);
  FreeBlock(candidate);
  return result;
}

}  // namespace inst
