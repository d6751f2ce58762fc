/*
 * Installs a platform table that starts as a copy of the POSIX platform. Most entries are replaced
 * by functions that log each call into the current FakePlatform and answer from its fields. Files
 * stay real, but writes can be capped and closes made to fail. The registry, shell, processes,
 * ticks and progress are simulated in memory. Only one FakePlatform is reachable at a time through
 * g_current. Its constructor installs the table and its destructor puts back the table that was
 * active before, so a fake must live for as long as the code under test uses the platform.
 */
#include "support/fake_platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "engine/rollback.h"
#include "winsvc/paths.h"

// Compares without regard to case and treats '/' and '\\' as equal, so "C:/App" and "c:\\app"
// compare equal.
bool WindowsPathLess::operator()(const std::string& a, const std::string& b) const {
  auto fold = [](char c) {
    if (c == '/') return '\\';
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return fold(x) < fold(y); });
}

namespace {

FakePlatform* g_current = nullptr;

// Each box is logged. Queued answers are used in order, and kIdOk is returned once the queue is
// empty.
int ShowMessageBox(inst::WindowHandle owner, const char* text, const char* caption, unsigned flags) {
  FakePlatform& fake = FakePlatform::Current();
  fake.shown.push_back({text, caption, flags, owner});
  if (fake.answers.empty()) return inst::kIdOk;
  int answer = fake.answers.front();
  fake.answers.pop_front();
  return answer;
}

// Throws instead of exiting, so the test can catch ProcessEnded and read the code. Nothing after
// the caller's EndProcess runs.
void EndProcess(int exitCode) { throw ProcessEnded{exitCode}; }

void SleepMs(unsigned milliseconds) { FakePlatform::Current().sleeps.push_back(milliseconds); }

// allocationsLeft 0 fails every allocation, and a negative value never limits. A positive value
// counts down: 2 lets two allocations succeed and the third return null.
void* Allocate(size_t bytes) {
  FakePlatform& fake = FakePlatform::Current();
  if (fake.allocationsLeft == 0) return nullptr;
  if (fake.allocationsLeft > 0) --fake.allocationsLeft;
  return std::malloc(bytes);
}

uint32_t GetLastErrorCode() { return FakePlatform::Current().lastError; }
void SetLastErrorCode(uint32_t code) { FakePlatform::Current().lastError = code; }

// The error code is ignored. The text is cut to capacity-1 and zero-terminated: a 10-character
// text with capacity 4 copies 3 bytes and returns 3.
size_t FormatSystemMessage(uint32_t, char* buffer, size_t capacity) {
  const std::string& text = FakePlatform::Current().systemMessage;
  if (capacity == 0) return 0;
  size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return length;
}

// The counter rises on every query, so a test can see how often the engine asks for the facts.
void QueryWindowsFacts(inst::WindowsFacts* facts) {
  FakePlatform& fake = FakePlatform::Current();
  ++fake.windowsFactQueries;
  *facts = fake.windowsFacts;
}

bool QueryAdministrator() { return FakePlatform::Current().administrator; }

// Returns the current value and then advances it. With ticks 100 and tickStep 10, calls return
// 100, 110, 120.
uint32_t TickCount() {
  FakePlatform& fake = FakePlatform::Current();
  const uint32_t now = fake.ticks;
  fake.ticks += fake.tickStep;
  return now;
}

void QueryUtcTime(inst::WallTime* time) { *time = FakePlatform::Current().utcTime; }

void ProgressBegin(const char* caption) { FakePlatform::Current().progressCaptions.push_back(caption); }
void ProgressFile(const char* name) { FakePlatform::Current().progressFiles.push_back(name); }
void ProgressCount(int permille) { FakePlatform::Current().countBar.push_back(permille); }
void ProgressBytes(int permille) { FakePlatform::Current().bytesBar.push_back(permille); }
// The tick logged with each pump lets a test relate message pumping to elapsed time.
void PumpMessages() {
  FakePlatform& fake = FakePlatform::Current();
  ++fake.pumps;
  fake.pumpTicks.push_back(fake.ticks);
}
void ProgressEnd() { ++FakePlatform::Current().progressEnds; }
void NoticeBegin(const char* text) { FakePlatform::Current().notices.push_back(text); }
int NoticeEnd() {
  ++FakePlatform::Current().noticeEnds;
  return FakePlatform::Current().noticeAnswer;
}

// An unknown csidl returns false and leaves the buffer untouched. A longer path is cut to
// kShellPathSize-1 characters.
bool AnswerFolder(const std::map<int, std::string>& folders, int csidl, char* buffer) {
  auto found = folders.find(csidl);
  if (found == folders.end()) return false;
  std::snprintf(buffer, inst::kShellPathSize, "%s", found->second.c_str());
  return true;
}

bool ShellSpecialFolderPath(int csidl, char* buffer) {
  return AnswerFolder(FakePlatform::Current().shell32Folders, csidl, buffer);
}

bool ShellFolderPath(int csidl, char* buffer) {
  return AnswerFolder(FakePlatform::Current().shFolderFolders, csidl, buffer);
}

// Null strings are logged as empty. If browseAnswer is not set, the call acts as a cancel and
// returns false.
bool ShellBrowseFolder(inst::WindowHandle owner, const char* caption, const char* prompt, const char* initialFolder,
                       char* buffer) {
  FakePlatform& fake = FakePlatform::Current();
  fake.browses.push_back({owner, caption ? caption : "", prompt ? prompt : "", initialFolder ? initialFolder : ""});
  if (!fake.browseAnswer) return false;
  std::snprintf(buffer, inst::kShellPathSize, "%s", fake.browseAnswer->c_str());
  return true;
}

void ShellOpen(inst::WindowHandle, const char* path) { FakePlatform::Current().shellOpens.push_back(path); }

// The refuseLink predicate can reject chosen paths with refusedStatus. Otherwise the link replaces
// any earlier one at that path, and null arguments or icon file leave those fields empty.
int32_t WriteShellLink(const char* linkPath, const inst::ShellLinkFields* fields) {
  FakePlatform& fake = FakePlatform::Current();
  if (fake.refuseLink && fake.refuseLink(linkPath)) return fake.refusedStatus;
  FakeLink link;
  link.target = fields->target;
  if (fields->arguments) link.arguments = fields->arguments;
  link.workingFolder = fields->workingFolder;
  link.description = fields->description;
  if (fields->iconFile) link.iconFile = fields->iconFile;
  link.iconIndex = fields->iconIndex;
  fake.links[linkPath] = link;
  return 0;
}

// The read is logged even when it fails. A link that is missing or marked unreadable returns
// false. Any field other than kLinkTarget yields the working folder.
bool ReadShellLink(const char* linkPath, int field, char* buffer) {
  FakePlatform& fake = FakePlatform::Current();
  fake.linkReads.push_back(linkPath);
  auto found = fake.links.find(linkPath);
  if (found == fake.links.end() || !found->second.readable) return false;
  const std::string& value = field == inst::kLinkTarget ? found->second.target : found->second.workingFolder;
  std::snprintf(buffer, inst::kShellPathSize, "%s", value.c_str());
  return true;
}

// Creates real empty files. The name is the folder, the first three characters of the prefix, the
// number in hex and ".tmp", so prefix "setup" with number 26 gives "set1A.tmp". Numbers 1 to
// 0xFFFF are tried and existing names are skipped. The first create that fails returns false at
// once, and an empty tempFolder fails straight away.
bool MakeTempFile(const char*, const char* prefix, char* buffer) {
  FakePlatform& fake = FakePlatform::Current();
  if (fake.tempFolder.empty()) return false;
  for (unsigned number = 1; number < 0x10000; ++number) {
    std::snprintf(buffer, inst::kShellPathSize, "%s/%.3s%X.tmp", fake.tempFolder.c_str(), prefix, number);
    if (std::FILE* probe = std::fopen(buffer, "r")) {
      std::fclose(probe);
      continue;
    }
    if (std::FILE* made = std::fopen(buffer, "w")) {
      std::fclose(made);
      return true;
    }
    return false;
  }
  return false;
}

// The command line is logged whether or not runProgram is set. Without runProgram the run fails.
bool RunAndWait(const char* program, const char* commandLine) {
  FakePlatform& fake = FakePlatform::Current();
  fake.commandLines.push_back(commandLine);
  return fake.runProgram && fake.runProgram(program, commandLine);
}

void BringToTop(inst::WindowHandle window) { FakePlatform::Current().broughtToTop.push_back(window); }


// Only the uppercase letters A to Z index driveTypes. Null, lowercase and any other first
// character give kDriveNoRootDir.
unsigned QueryDriveType(const char* root) {
  const char letter = root != nullptr ? root[0] : '\0';
  if (letter < 'A' || letter > 'Z') return inst::kDriveNoRootDir;
  return FakePlatform::Current().driveTypes[letter - 'A'];
}

// The path is logged only if the real file was created.
inst::PlatformFile* CreateForWrite(const char* path) {
  inst::PlatformFile* file = inst::PosixPlatform()->CreateForWrite(path);
  if (file != nullptr) FakePlatform::Current().createdFiles.push_back(path);
  return file;
}

// The rollback journal's own writes are not the files' bytes a fault is set for.
std::set<inst::PlatformFile*> g_journals;

// Compares only the part after the last '/' or '\\', so "dir\\sub/NAME" is tested as "NAME". A
// path with no separator is compared whole.
bool IsJournalPath(const std::string& path) {
  const size_t name = path.find_last_of("/\\");
  return path.compare(name == std::string::npos ? 0 : name + 1, std::string::npos, inst::kJournalName) == 0;
}

inst::PlatformFile* CreateNew(const char* path) {
  inst::PlatformFile* file = inst::PosixPlatform()->CreateNew(path);
  if (file != nullptr && IsJournalPath(path)) g_journals.insert(file);
  if (file != nullptr) FakePlatform::Current().createdFiles.push_back(path);
  return file;
}

// A negative writeLimit means no limit. Otherwise the limit caps the total across all non-journal
// files. With limit 100, 90 already written and 30 asked for, only 10 bytes are written and 10 is
// returned. bytesWritten counts only the bytes really written.
size_t Write(inst::PlatformFile* file, const void* buffer, size_t bytes) {
  FakePlatform& fake = FakePlatform::Current();
  if (g_journals.count(file)) return inst::PosixPlatform()->Write(file, buffer, bytes);
  size_t allowed = bytes;
  if (fake.writeLimit >= 0) {
    const int64_t left = fake.writeLimit - fake.bytesWritten;
    if (left < static_cast<int64_t>(allowed)) allowed = left > 0 ? static_cast<size_t>(left) : 0;
  }
  const size_t written = allowed > 0 ? inst::PosixPlatform()->Write(file, buffer, allowed) : 0;
  fake.bytesWritten += static_cast<int64_t>(written);
  return written;
}

// The real file is always closed, so its handle is released even when closeFails makes the call
// report failure.
bool Close(inst::PlatformFile* file) {
  if (g_journals.erase(file)) return inst::PosixPlatform()->Close(file);
  const bool closed = inst::PosixPlatform()->Close(file);
  return closed && !FakePlatform::Current().closeFails;
}

// --- registry
std::string Upper(std::string text) {
  // Folds only ASCII letters. Key and value names are stored in this form, so lookups ignore case.
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A handle is a heap FakeKey holding the full key name, cast to PlatformKey and freed in
// RegistryClose.
struct FakeKey {
  std::string name;
};

// Missing and read-only keys cannot be opened. openKeys rises here and falls in RegistryClose, so
// a non-zero count after a run means a handle was never closed.
inst::PlatformKey* RegistryOpen(uint32_t root, const char* subkey) {
  FakePlatform& fake = FakePlatform::Current();
  std::string name = FakePlatform::KeyName(root, subkey);
  if (!fake.registry.count(name) || fake.readOnlyKeys.count(name)) return nullptr;
  ++fake.openKeys;
  return reinterpret_cast<inst::PlatformKey*>(new FakeKey{name});
}

// Creates the key and every parent key unless the key is read-only. Creating a key that exists
// opens it.
inst::PlatformKey* RegistryCreate(uint32_t root, const char* subkey) {
  FakePlatform& fake = FakePlatform::Current();
  std::string name = FakePlatform::KeyName(root, subkey);
  if (fake.readOnlyKeys.count(name)) return nullptr;
  fake.AddKey(root, subkey);
  ++fake.openKeys;
  return reinterpret_cast<inst::PlatformKey*>(new FakeKey{name});
}

void RegistryClose(inst::PlatformKey* key) {
  --FakePlatform::Current().openKeys;
  delete reinterpret_cast<FakeKey*>(key);
}

// A null name means the unnamed value. The stored length is always written back to size, but data
// is copied only when it fits. A 12-byte value with size 8 returns false, copies nothing and sets
// size to 12.
bool RegistryQueryValue(inst::PlatformKey* key, const char* name, void* data, uint32_t* size) {
  FakePlatform& fake = FakePlatform::Current();
  auto& values = fake.registry[reinterpret_cast<FakeKey*>(key)->name];
  auto found = values.find(Upper(name ? name : ""));
  if (found == values.end()) return false;
  const std::string& bytes = found->second.data;
  bool fits = bytes.size() <= *size;
  if (fits) std::memcpy(data, bytes.data(), bytes.size());
  *size = static_cast<uint32_t>(bytes.size());
  return fits;
}

// Direct subkeys of a key, in name order.
std::vector<std::string> Children(const FakePlatform& fake, const std::string& parent) {
  std::vector<std::string> names;
  std::string prefix = parent + "\\";
  for (const auto& entry : fake.registry) {
    const std::string& name = entry.first;
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.find('\\', prefix.size()) == std::string::npos) {
      names.push_back(name.substr(prefix.size()));
    }
  }
  return names;
}

// The children are listed again on every call, so deleting a key between calls shifts the later
// indexes. The name needs room for its terminator: length must be below capacity.
bool RegistryEnumSubkey(inst::PlatformKey* key, uint32_t index, char* name, uint32_t capacity) {
  std::vector<std::string> names = Children(FakePlatform::Current(), reinterpret_cast<FakeKey*>(key)->name);
  if (index >= names.size() || names[index].size() >= capacity) return false;
  std::strcpy(name, names[index].c_str());
  return true;
}

// Replaces any existing value of that name, storing the type and the raw bytes. It always
// succeeds.
bool RegistrySetValue(inst::PlatformKey* key, const char* name, uint32_t type, const void* data, uint32_t size) {
  FakePlatform& fake = FakePlatform::Current();
  fake.registry[reinterpret_cast<FakeKey*>(key)->name][Upper(name ? name : "")] = {
      type, std::string(static_cast<const char*>(data), size)};
  return true;
}

// As on NT: a key that still has subkeys is not deleted.
bool RegistryDeleteKey(uint32_t root, const char* subkey) {
  // Also fails for a missing key or a read-only key.
  FakePlatform& fake = FakePlatform::Current();
  std::string name = FakePlatform::KeyName(root, subkey);
  if (!fake.registry.count(name) || fake.readOnlyKeys.count(name) || !Children(fake, name).empty()) return false;
  fake.registry.erase(name);
  return true;
}

// Returns true only if the value existed.
bool RegistryDeleteValue(inst::PlatformKey* key, const char* name) {
  auto& values = FakePlatform::Current().registry[reinterpret_cast<FakeKey*>(key)->name];
  return values.erase(Upper(name ? name : "")) == 1;
}

// --- processes
struct FakeProcess {
  uint32_t exitCode;
};

// If outputOpens is set, the file is opened for appending.
inst::PlatformFile* OpenProcessOutput(const char* path) {
  if (!FakePlatform::Current().outputOpens) return nullptr;
  return inst::PosixPlatform()->OpenAppend(path);
}

inst::PlatformFile* OpenCapturedOutput(const char* path) {
  if (!FakePlatform::Current().capturedOutputReadable) return nullptr;
  return inst::PosixPlatform()->OpenRead(path);
}

// Each start logs its command line, the faked current folder and whether output is captured. When
// the run callback returns output, it is written to the file before the handle is returned. A
// later read of the captured file therefore finds it.
inst::PlatformProcess* StartProcess(const char* commandLine, inst::PlatformFile* output) {
  FakePlatform& fake = FakePlatform::Current();
  fake.runs.push_back({commandLine, fake.currentFolder, output != nullptr});
  FakePlatform::ProcessAnswer answer = fake.run ? fake.run(fake.runs.back()) : FakePlatform::ProcessAnswer{0, ""};
  if (!answer.started) return nullptr;
  if (output && !answer.output.empty()) {
    inst::PosixPlatform()->Write(output, answer.output.data(), answer.output.size());
  }
  return reinterpret_cast<inst::PlatformProcess*>(new FakeProcess{answer.exitCode});
}

// Frees the fake process, so each handle can be waited on only once. The exit code comes from the
// answer recorded at start.
bool WaitProcess(inst::PlatformProcess* process, uint32_t* exitCode) {
  FakeProcess* fakeProcess = reinterpret_cast<FakeProcess*>(process);
  *exitCode = fakeProcess->exitCode;
  delete fakeProcess;
  return true;
}

// Only the faked folder changes. The real working directory is never touched.
bool ChangeCurrentFolder(const char* path) {
  FakePlatform::Current().currentFolder = path;
  return true;
}

// A folder set by a test or a change stands in for the real current folder.
size_t QueryCurrentFolder(char* buffer, size_t capacity) {
  // If capacity is too small, nothing is copied but the length is still returned.
  const std::string& folder = FakePlatform::Current().currentFolder;
  if (folder.empty()) return inst::PosixPlatform()->QueryCurrentFolder(buffer, capacity);
  if (folder.size() < capacity) std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return folder.size();
}

// Paths are taken as full and long already; "." and ".." parts are resolved
// and every separator becomes '\\'.
size_t QueryFullLongPath(const char* path, char* buffer, size_t capacity) {
  // An empty path or one that does not fit with its terminator returns 0.
  size_t length = std::strlen(path);
  if (length == 0 || length >= capacity) return 0;
  std::memcpy(buffer, path, length + 1);
  inst::NormalizePath(buffer, false);
  return std::strlen(buffer);
}

bool SearchProgramFile(const char* name) { return FakePlatform::Current().programFiles.count(name) > 0; }

}  // namespace

// Root becomes 8 uppercase hex digits, then '\\' and the subkey in upper case. Root 0x1F with
// "Soft\\X" gives "0000001F\\SOFT\\X", and an empty subkey gives the prefix alone.
std::string FakePlatform::KeyName(uint32_t root, const std::string& subkey) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%08X", root);
  return subkey.empty() ? prefix : std::string(prefix) + "\\" + Upper(subkey);
}

void FakePlatform::AddKey(uint32_t root, const std::string& subkey) {
  // Every key on the way exists too.
  for (size_t at = subkey.find('\\'); at != std::string::npos; at = subkey.find('\\', at + 1)) {
    // For "A\\B\\C" this loop adds "A" and "A\\B", and the next line adds "A\\B\\C". The map's []
    // leaves keys that already exist, and their values, unchanged.
    registry[KeyName(root, subkey.substr(0, at))];
  }
  registry[KeyName(root, subkey)];
}

bool FakePlatform::HasKey(uint32_t root, const std::string& subkey) const {
  return registry.count(KeyName(root, subkey)) > 0;
}

// Functions not replaced below keep their POSIX behavior. The previous table is read from Sys()
// before this one is installed, so the destructor can restore it.
FakePlatform::FakePlatform() : table(*inst::PosixPlatform()), previous_(&inst::Sys()) {
  table.ShowMessageBox = ShowMessageBox;
  table.EndProcess = EndProcess;
  table.SleepMs = SleepMs;
  table.Allocate = Allocate;
  table.GetLastErrorCode = GetLastErrorCode;
  table.SetLastErrorCode = SetLastErrorCode;
  table.FormatSystemMessage = FormatSystemMessage;
  table.QueryWindowsFacts = QueryWindowsFacts;
  table.QueryAdministrator = QueryAdministrator;
  inst::ForgetWindowsFacts();

  table.CreateForWrite = CreateForWrite;
  table.CreateNew = CreateNew;
  table.NoticeBegin = NoticeBegin;
  table.NoticeEnd = NoticeEnd;
  table.Write = Write;
  table.Close = Close;

  table.TickCount = TickCount;
  table.QueryUtcTime = QueryUtcTime;
  table.ProgressBegin = ProgressBegin;
  table.ProgressFile = ProgressFile;
  table.ProgressCount = ProgressCount;
  table.ProgressBytes = ProgressBytes;
  table.PumpMessages = PumpMessages;
  table.ProgressEnd = ProgressEnd;

  table.ShellSpecialFolderPath = ShellSpecialFolderPath;
  table.ShellFolderPath = ShellFolderPath;
  table.ShellBrowseFolder = ShellBrowseFolder;
  table.ShellOpen = ShellOpen;
  table.WriteShellLink = WriteShellLink;
  table.ReadShellLink = ReadShellLink;
  table.MakeTempFile = MakeTempFile;
  table.RunAndWait = RunAndWait;
  table.BringToTop = BringToTop;

  table.QueryDriveType = QueryDriveType;

  table.RegistryOpen = RegistryOpen;
  table.RegistryCreate = RegistryCreate;
  table.RegistryClose = RegistryClose;
  table.RegistryQueryValue = RegistryQueryValue;
  table.RegistryEnumSubkey = RegistryEnumSubkey;
  table.RegistrySetValue = RegistrySetValue;
  table.RegistryDeleteKey = RegistryDeleteKey;
  table.RegistryDeleteValue = RegistryDeleteValue;

  table.OpenProcessOutput = OpenProcessOutput;
  table.StartProcess = StartProcess;
  table.WaitProcess = WaitProcess;
  table.ChangeCurrentFolder = ChangeCurrentFolder;
  table.QueryCurrentFolder = QueryCurrentFolder;
  table.QueryFullLongPath = QueryFullLongPath;
  table.SearchProgramFile = SearchProgramFile;
  table.OpenCapturedOutput = OpenCapturedOutput;
  g_current = this;
  inst::SetPlatform(&table);
}

FakePlatform::~FakePlatform() {
  // g_current is cleared rather than restored, so once any fake is destroyed, every callback
  // aborts through Current until another fake is constructed.
  inst::SetPlatform(previous_);
  inst::ForgetWindowsFacts();
  g_current = nullptr;
}

FakePlatform& FakePlatform::Current() {
  // A fake callback called with no fake installed stops the test with a message instead of
  // touching a destroyed object.
  if (!g_current) {
    std::fprintf(stderr, "FakePlatform used with none installed\n");
    std::abort();
  }
  return *g_current;
}
