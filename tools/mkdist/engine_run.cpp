#include "engine_run.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/extract.h"
#include "format/header.h"
#include "engine/payload_reader.h"
#include "engine/rollback.h"
#include "platform/platform.h"
#include "core/install_state.h"
#include "installer_entries.h"
#include "name_rules.h"
#include "pe_signature.h"
#include "tool_platform.h"
#include "work_file.h"

namespace mkdist {

namespace {

// ------------------------------------------------------------ progress bar

constexpr int kBarWidth = 40;
int g_lastPermille = -1;
bool g_barOpen = false;
std::string g_currentName;

void DrawBar(int permille) {
  const int filled = permille * kBarWidth / 1000;
  std::string name = g_currentName;
  if (name.size() > 30) name = "..." + name.substr(name.size() - 27);
  std::printf("\r[%s%s] %3d%%  %-30s", std::string(static_cast<size_t>(filled), '#').c_str(),
              std::string(static_cast<size_t>(kBarWidth - filled), '.').c_str(), permille / 10, name.c_str());
  std::fflush(stdout);
}

void BarBegin(const char*) {
  g_lastPermille = -1;
  g_barOpen = true;
  DrawBar(0);
}
std::string ToHost(const char* path);

// Names come from the installer: never let a control character reach the terminal.
void BarFile(const char* name) { g_currentName = Printable(ToHost(name)); }
void BarCount(int) {}
void BarBytes(int permille) {
  if (permille < 0) permille = 0;
  if (permille > 1000) permille = 1000;
  if (permille == g_lastPermille) return;
  g_lastPermille = permille;
  DrawBar(permille);
}
void BarPump() {}
void BarEnd() {
  g_barOpen = false;
  g_currentName.clear();
  DrawBar(1000);
  std::printf("\n");
  std::fflush(stdout);
}

// A report while the bar is drawn starts on a line of its own.
void BreakBarLine() {
  if (!g_barOpen) return;
  g_barOpen = false;
  std::printf("\n");
  std::fflush(stdout);
}

// ------------------------------------------------------ extraction table
//
// The installer cannot replace a read-only file (nor can Windows); the tool,
// asked to extract again into the same folder, makes such a file writable
// first. The file's own read-only bit is set again after writing.
//
// Nor does the tool write through a symbolic link that stands in a
// destination: every folder below a destination folder that the engine
// creates, writes in or deletes from must be a real folder. (The last
// component needs no check: work files are created without following a link,
// and renaming or deleting a name never follows one.)

const inst::Platform* g_base = nullptr;
std::vector<std::string> g_roots;  // the destination folders, as given
std::string g_checkedFolder;       // the folder whose components were checked last


// The host form of a path the engine made: '\' becomes '/'.
std::string HostForm(const char* path) {
  std::string host(path);
  for (char& c : host) {
    if (c == '\\') c = '/';
  }
  return host;
}

// Entry names are in the installer's code page; the host file system takes
// UTF-8. The part of an engine path below a destination folder is converted;
// a name with a byte that is no character in the code page stays as it is.
const CodePage* g_codePage = nullptr;

std::string ToHost(const char* path) {
  if (g_codePage == nullptr) return path;
  size_t below = 0;
  for (const std::string& root : g_roots) {
    // The engine adds a separator unless the folder ends in one.
    const bool endsInSeparator = !root.empty() && (root.back() == '/' || root.back() == '\\');
    if (root.size() > below && std::strncmp(path, root.c_str(), root.size()) == 0 &&
        (endsInSeparator || path[root.size()] == '\\')) {
      below = root.size();
    }
  }
  if (below == 0) return path;
  std::u32string text;
  std::string why;
  if (!g_codePage->ToUnicode(path + below, &text, &why)) return path;
  return std::string(path, below) + EncodeUtf8(text);
}

// True when no folder between a destination folder and the last component of
// path is a symbolic link (or anything but a folder that exists).
bool FoldersAreReal(const char* path) {
  const std::string host = HostForm(path);
  const size_t last = host.find_last_of('/');
  if (last == std::string::npos) return true;
  const std::string folder = host.substr(0, last);
  if (folder == g_checkedFolder) return true;
  for (const std::string& rootGiven : g_roots) {
    std::string root = HostForm(rootGiven.c_str());
    // "/" becomes "": every folder below the root is checked.
    while (!root.empty() && root.back() == '/') root.pop_back();
    if (folder.compare(0, root.size(), root) != 0) continue;
    if (folder.size() > root.size() && folder[root.size()] != '/') continue;
    for (size_t at = root.size() + 1; at <= folder.size(); ++at) {
      if (at != folder.size() && folder[at] != '/') continue;
      struct stat info;
      if (lstat(folder.substr(0, at).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    }
    g_checkedFolder = folder;
    return true;
  }
  return true;  // not below a destination: the engine writes nothing there
}

void LinkRefused() { errno = ELOOP; }

bool SafeMakeFolder(const char* engine) {
  const std::string path = ToHost(engine);
  if (!FoldersAreReal(path.c_str())) return LinkRefused(), false;
  return g_base->MakeFolder(path.c_str());
}
bool SafeRemoveFolder(const char* engine) {
  const std::string path = ToHost(engine);
  if (!FoldersAreReal(path.c_str())) return LinkRefused(), false;
  g_checkedFolder.clear();  // it may have been the folder checked last
  return g_base->RemoveFolder(path.c_str());
}
bool SafeRemoveFile(const char* engine) {
  const std::string path = ToHost(engine);
  if (!FoldersAreReal(path.c_str())) return LinkRefused(), false;
  const bool removed = g_base->RemoveFile(path.c_str());
  if (removed) UntrackWorkFile(HostForm(path.c_str()));
  return removed;
}
inst::PlatformFile* SafeCreateForWrite(const char* engine) {
  const std::string path = ToHost(engine);
  if (!FoldersAreReal(path.c_str())) return LinkRefused(), nullptr;
  return g_base->CreateForWrite(path.c_str());
}
bool IsJournal(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, inst::kJournalName) == 0;
}

// The engine creates new files only as work files: its target itself where
// nothing stood there, else a file beside it, renamed over it when whole.
// An interrupted extraction removes the one being written; once closed, it
// is the journal's to undo (the next extraction there does).
struct OpenWorkFile {
  inst::PlatformFile* file = nullptr;
  std::string path;  // host form, as tracked
};
OpenWorkFile g_openWork;

inst::PlatformFile* SafeCreateNew(const char* engine) {
  const std::string path = ToHost(engine);
  if (!FoldersAreReal(path.c_str())) return LinkRefused(), nullptr;
  // Signals wait until the new file is tracked.
  sigset_t block, old;
  sigemptyset(&block);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, signal);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  inst::PlatformFile* file = g_base->CreateNew(path.c_str());
  const int error = errno;
  // The journal outlives an interruption: the next extraction there rolls
  // the interrupted one back.
  if (file && !IsJournal(path)) {
    g_openWork.path = HostForm(path.c_str());
    g_openWork.file = file;
    TrackWorkFile(g_openWork.path);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = error;
  return file;
}

// A read-only file is moved aside all the same (the tool replaces such a
// file); its saved copy keeps the bit.
bool SafeMoveAside(const char* engineFrom, const char* engineTo) {
  const std::string from = ToHost(engineFrom), to = ToHost(engineTo);
  if (!FoldersAreReal(from.c_str())) return LinkRefused(), false;
  if (g_base->MoveAside(from.c_str(), to.c_str())) return true;
  const int32_t attributes = g_base->QueryAttributes(from.c_str());
  if (attributes == -1 || (attributes & (inst::kAttrDirectory | inst::kAttrReadOnly)) != inst::kAttrReadOnly) {
    return false;
  }
  const uint32_t writable = static_cast<uint32_t>(attributes) & ~uint32_t{inst::kAttrReadOnly};
  if (!g_base->ChangeAttributes(from.c_str(), writable)) return false;
  if (g_base->MoveAside(from.c_str(), to.c_str())) {
    g_base->ChangeAttributes(to.c_str(), static_cast<uint32_t>(attributes));
    return true;
  }
  g_base->ChangeAttributes(from.c_str(), static_cast<uint32_t>(attributes));
  return false;
}

bool SafeClose(inst::PlatformFile* file) {
  if (file != nullptr && file == g_openWork.file) {
    UntrackWorkFile(g_openWork.path);
    g_openWork = {};
  }
  return g_base->Close(file);
}

bool MoveTracked(const std::string& from, const std::string& to) {
  if (!g_base->MoveReplacing(from.c_str(), to.c_str())) return false;
  UntrackWorkFile(HostForm(from.c_str()));
  return true;
}

bool SafeReplaceFile(const char* engineFrom, const char* engineTo) {
  const std::string from = ToHost(engineFrom), to = ToHost(engineTo);
  if (!FoldersAreReal(to.c_str())) return LinkRefused(), false;
  if (MoveTracked(from, to)) return true;
  const int32_t attributes = g_base->QueryAttributes(to.c_str());
  if (attributes == -1 || (attributes & (inst::kAttrDirectory | inst::kAttrReadOnly)) != inst::kAttrReadOnly) {
    return false;
  }
  if (!g_base->ChangeAttributes(to.c_str(), static_cast<uint32_t>(attributes) & ~uint32_t{inst::kAttrReadOnly})) {
    return false;
  }
  return MoveTracked(from, to);
}

// Calls that only look or touch what the calls above made.
int32_t HostQueryAttributes(const char* engine) { return g_base->QueryAttributes(ToHost(engine).c_str()); }
bool HostChangeAttributes(const char* engine, uint32_t attributes) {
  return g_base->ChangeAttributes(ToHost(engine).c_str(), attributes);
}
bool HostGetWriteTime(const char* engine, int64_t* time) { return g_base->GetWriteTime(ToHost(engine).c_str(), time); }
bool HostSetFileTimes(const char* engine, int64_t time) { return g_base->SetFileTimes(ToHost(engine).c_str(), time); }

// --------------------------------------------------------- dry-run table
//
// Writes go to a sink and the destination is a model in memory: the folders
// and files that the entries so far would have made, by name without regard
// to letter case, as on Windows. So the engine runs every check and decode,
// changes nothing, and still meets what the installer would meet on an empty
// destination: an entry "a" followed by "a\b" finds a file where a folder
// belongs, "a\b" followed by "a" a folder where a file belongs. The payload
// is still read through the real files.

char g_sinkTag;
inst::PlatformFile* const kSink = reinterpret_cast<inst::PlatformFile*>(&g_sinkTag);

std::set<std::string> g_modelFolders;  // keys: upper case, '\' separators
std::set<std::string> g_modelFiles;

std::string ModelKey(const char* path) {
  std::string key(path);
  for (char& c : key) {
    if (c == '/') c = '\\';
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  while (key.size() > 1 && key.back() == '\\') key.pop_back();
  return key;
}

int32_t DryQueryAttributes(const char* path) {
  const std::string key = ModelKey(path);
  if (g_modelFolders.count(key)) return static_cast<int32_t>(inst::kAttrDirectory);
  if (g_modelFiles.count(key)) return static_cast<int32_t>(inst::kAttrArchive);
  return -1;
}
bool DryChangeAttributes(const char*, uint32_t) { return true; }
bool DryMakeFolder(const char* path) {
  const std::string key = ModelKey(path);
  if (g_modelFiles.count(key)) return false;
  g_modelFolders.insert(key);
  return true;
}
bool DryRemoveFolder(const char* path) {
  const std::string key = ModelKey(path);
  if (!g_modelFolders.count(key)) return false;
  // Only an empty folder goes.
  const std::string prefix = key + "\\";
  auto child = [&](const std::set<std::string>& names) {
    auto it = names.lower_bound(prefix);
    return it != names.end() && it->compare(0, prefix.size(), prefix) == 0;
  };
  if (child(g_modelFolders) || child(g_modelFiles)) return false;
  g_modelFolders.erase(key);
  return true;
}
bool DryRemoveFile(const char* path) { return g_modelFiles.erase(ModelKey(path)) > 0; }
inst::PlatformFile* DryCreateForWrite(const char*) { return kSink; }
// A new file takes its name in the model at once: the engine writes an
// entry in place where nothing stands. The rollback journal gets no file: a
// sink could not give its records back, so the engine keeps them in memory,
// as it does where a journal file cannot be made.
inst::PlatformFile* DryCreateNew(const char* path) {
  const std::string key = ModelKey(path);
  if (key.ends_with("\\" + ModelKey(inst::kJournalName))) return nullptr;
  if (g_modelFiles.count(key) || g_modelFolders.count(key)) return nullptr;
  g_modelFiles.insert(key);
  return kSink;
}
size_t DryWrite(inst::PlatformFile* file, const void* buffer, size_t bytes) {
  return file == kSink ? bytes : g_base->Write(file, buffer, bytes);
}
bool DryClose(inst::PlatformFile* file) { return file == kSink || g_base->Close(file); }
bool DryReplaceFile(const char* from, const char* to) {
  const std::string key = ModelKey(to);
  if (g_modelFolders.count(key)) return false;
  g_modelFiles.erase(ModelKey(from));
  g_modelFiles.insert(key);
  return true;
}
bool DryMoveAside(const char* from, const char* to) {
  const std::string key = ModelKey(to);
  if (g_modelFiles.count(key) || g_modelFolders.count(key) || !g_modelFiles.erase(ModelKey(from))) return false;
  g_modelFiles.insert(key);
  return true;
}
bool DryGetWriteTime(const char*, int64_t*) { return false; }
bool DrySetFileTimes(const char*, int64_t) { return true; }
bool DrySetOpenFileTimes(inst::PlatformFile*, int64_t) { return true; }
bool DrySetOpenFileReadOnly(inst::PlatformFile*) { return true; }
inst::PlatformFind* DryListFirst(const char*, inst::FoundFile*) { return nullptr; }

inst::Platform g_engineTable;

// ------------------------------------------------------------ entry totals

struct Totals {
  uint32_t entries = 0;
  uint64_t unpacked = 0;
  uint64_t packed = 0;
  uint64_t records = 0;
  uint64_t folderFiles[inst::kHeaderFolderCount] = {};
  uint64_t folderUnpacked[inst::kHeaderFolderCount] = {};
};
Totals g_totals;

void CountEntry(const inst::EntryRecord& entry) {
  ++g_totals.entries;
  g_totals.unpacked += entry.UnpackedSize;
  g_totals.packed += entry.PackedSize;
  g_totals.records += entry.RecordLength;
  g_totals.folderFiles[entry.FolderIndex] += 1;
  g_totals.folderUnpacked[entry.FolderIndex] += entry.UnpackedSize;
}

// What the installer relies on but never checks: the header's totals agree
// with one another and with the entries, and nothing follows the last entry
// (FileCount too small would leave entries unread). Each fault is a line.
std::vector<std::string> CheckWholeDistribution(const OpenedDistribution& opened, const std::string& installer) {
  const inst::DistributionHeader& header = opened.header;
  std::vector<std::string> faults;
  auto compare = [&](const std::string& what, uint64_t headerValue, uint64_t entriesValue) {
    if (headerValue != entriesValue) {
      faults.push_back("header " + what + " is " + std::to_string(headerValue) + ", the entries make " +
                       std::to_string(entriesValue));
    }
  };
  uint64_t folderFiles = 0;
  uint64_t folderUnpacked = 0;
  for (int i = 0; i < inst::kHeaderFolderCount; ++i) {
    folderFiles += header.FolderFileCount[i];
    folderUnpacked += header.FolderUnpackedSize[i];
    compare("FolderFileCount[" + std::to_string(i) + "]", header.FolderFileCount[i], g_totals.folderFiles[i]);
    compare("FolderUnpackedSize[" + std::to_string(i) + "]", header.FolderUnpackedSize[i],
            g_totals.folderUnpacked[i]);
  }
  // The description's entry counts in FileCount and in no folder.
  if (folderFiles + (header.DescriptionEntry == inst::kDescriptionInEntry0 ? 1 : 0) != header.FileCount) {
    faults.push_back("header FileCount " + std::to_string(header.FileCount) + " differs from the sum of FolderFileCount, " +
                     std::to_string(folderFiles));
  }
  if (folderUnpacked != header.TotalUnpackedSize) {
    faults.push_back("header TotalUnpackedSize " + std::to_string(header.TotalUnpackedSize) +
                     " differs from the sum of FolderUnpackedSize, " + std::to_string(folderUnpacked));
  }
  compare("TotalUnpackedSize", header.TotalUnpackedSize, g_totals.unpacked);
  compare("TotalPackedSize", header.TotalPackedSize, g_totals.packed);
  compare("TotalRecordSize", header.TotalRecordSize, g_totals.records);

  // Trailing bytes: the open file (the installer's, or the last volume) must
  // be at its end, and a diskette set must have no further volume.
  uint64_t trailing = 0;
  if (inst::g_install.ProgramFile != nullptr) {
    // A single file's payload is read ahead: what follows is counted through
    // the reader. The last volume of a set is read directly.
    const bool single = header.VolumeNumber == inst::kSingleFileVolume;
    uint8_t buffer[4096];
    size_t n;
    while ((n = single ? inst::ReadPayload(buffer, sizeof buffer)
                       : inst::Sys().Read(inst::g_install.ProgramFile, buffer, sizeof buffer)) > 0) {
      trailing += n;
    }
  }
  // A signed installer ends with its certificate table: no fault.
  struct stat whole;
  const bool signature = header.VolumeNumber == inst::kSingleFileVolume && trailing > 0 &&
                         stat(installer.c_str(), &whole) == 0 &&
                         IsOnlySignatureAfter(installer, static_cast<uint64_t>(whole.st_size) - trailing);
  if (trailing > 0 && !signature) {
    faults.push_back(std::to_string(trailing) + " bytes follow the last of the header's " +
                     std::to_string(header.FileCount) + " entries");
  }
  if (header.VolumeNumber != inst::kSingleFileVolume) {
    const int32_t next = inst::VolumeCounter() + 1;
    char name[inst::kPathBufferSize];
    inst::MakeVolumeName(inst::g_install.SourceDrive, next, name, sizeof name);
    // The tool's own table: the dry-run one models the destination only.
    if (g_base->QueryAttributes(name) != -1) {
      faults.push_back("volume " + std::to_string(next) + " follows the volume that holds the last entry");
    }
    // The installer of a diskette set carries the header and nothing after it.
    struct stat info;
    const uint64_t end = opened.headerOffset + inst::kHeaderSize;
    if (stat(installer.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) > end) {
      faults.push_back(std::to_string(static_cast<uint64_t>(info.st_size) - end) +
                       " bytes follow the header of a diskette set's installer");
    }
  }
  return faults;
}

}  // namespace

uint32_t RunEngine(const EngineRun& run) {
  const OpenedDistribution opened = OpenDistribution(run.installer);
  g_engineTable = inst::Sys();  // the tool table: reports and exits
  g_base = &inst::Sys();
  if (run.dryRun) {
    g_modelFolders.clear();
    g_modelFiles.clear();
    g_engineTable.QueryAttributes = DryQueryAttributes;
    g_engineTable.ChangeAttributes = DryChangeAttributes;
    g_engineTable.MakeFolder = DryMakeFolder;
    g_engineTable.RemoveFolder = DryRemoveFolder;
    g_engineTable.RemoveFile = DryRemoveFile;
    g_engineTable.CreateForWrite = DryCreateForWrite;
    g_engineTable.CreateNew = DryCreateNew;
    g_engineTable.Write = DryWrite;
    g_engineTable.Close = DryClose;
    g_engineTable.MoveReplacing = DryReplaceFile;
    g_engineTable.MoveAside = DryMoveAside;
    g_engineTable.FlushFile = nullptr;
    g_engineTable.GetWriteTime = DryGetWriteTime;
    g_engineTable.SetFileTimes = DrySetFileTimes;
    g_engineTable.SetOpenFileTimes = DrySetOpenFileTimes;
    g_engineTable.SetOpenFileReadOnly = DrySetOpenFileReadOnly;
    g_engineTable.ListFirst = DryListFirst;
  } else {
    g_roots.clear();
    for (const FolderArg& folder : run.folders) g_roots.push_back(folder.dir);
    g_checkedFolder.clear();
    g_engineTable.MakeFolder = SafeMakeFolder;
    g_engineTable.RemoveFolder = SafeRemoveFolder;
    g_engineTable.RemoveFile = SafeRemoveFile;
    g_engineTable.CreateForWrite = SafeCreateForWrite;
    g_engineTable.CreateNew = SafeCreateNew;
    g_engineTable.Close = SafeClose;
    g_engineTable.MoveReplacing = SafeReplaceFile;
    g_engineTable.MoveAside = SafeMoveAside;
    g_codePage = run.codePage;
    g_engineTable.QueryAttributes = HostQueryAttributes;
    g_engineTable.ChangeAttributes = HostChangeAttributes;
    g_engineTable.GetWriteTime = HostGetWriteTime;
    g_engineTable.SetFileTimes = HostSetFileTimes;
  }
  if (run.progress) {
    SetBeforeReport(BreakBarLine);
    g_engineTable.ProgressBegin = BarBegin;
    g_engineTable.ProgressFile = BarFile;
    g_engineTable.ProgressCount = BarCount;
    g_engineTable.ProgressBytes = BarBytes;
    g_engineTable.PumpMessages = BarPump;
    g_engineTable.ProgressEnd = BarEnd;
  } else {
    g_engineTable.ProgressBegin = nullptr;
    g_engineTable.ProgressFile = nullptr;
    g_engineTable.ProgressCount = nullptr;
    g_engineTable.ProgressBytes = nullptr;
    g_engineTable.PumpMessages = nullptr;
    g_engineTable.ProgressEnd = nullptr;
  }

  for (int i = 0; i < inst::kFolderCount; ++i) {
    inst::g_install.ComponentSelected[i] = run.dryRun ? 1 : 0;
    // verify: a folder of its own for each index, existing in the model.
    std::snprintf(inst::g_install.DestFolders[i], sizeof inst::g_install.DestFolders[i], "%s",
                  run.dryRun ? ("verify" + std::to_string(i)).c_str() : "");
    if (run.dryRun) g_modelFolders.insert(ModelKey(inst::g_install.DestFolders[i]));
  }
  for (const FolderArg& folder : run.folders) {
    // The engine joins folder, separator and entry name in a 260-byte buffer.
    if (folder.dir.size() >= static_cast<size_t>(inst::kPathBufferSize) - 2) {
      FailFile(folder.dir, "destination folder path too long (at most " +
                               std::to_string(inst::kPathBufferSize - 3) + " characters)");
    }
    if (inst::g_install.ComponentSelected[folder.index]) {
      Fail("--folder " + std::to_string(folder.index) + " given twice");
    }
    std::strcpy(inst::g_install.DestFolders[folder.index], folder.dir.c_str());
    inst::g_install.ComponentSelected[folder.index] = 1;
  }
  inst::g_install.ExpressMode = 1;  // no pause after the last entry

  inst::ExtractOptions options{};
  options.CollectPaths = false;
  options.MergeRecord = false;
  options.PurgeMask = 0;  // never delete same-named files in a user's folders
  options.KeepNewer = false;
  options.DriverFolderFilter = false;
  g_totals = Totals{};
  options.EntryDone = CountEntry;
  // The description is read first, as the installer reads it before its
  // first page; the extraction handles the entries after it.
  const Description description = ReadDescription(run.installer, opened.header);
  if (description.present) {
    --inst::g_install.Header.FileCount;
    ++g_totals.entries;
    g_totals.packed += description.entry.PackedSize;
    g_totals.records += description.entry.RecordLength;
  }
  inst::SetPlatform(&g_engineTable);
  inst::ExtractFiles(options);
  if (run.dryRun) {
    const std::vector<std::string> faults = CheckWholeDistribution(opened, run.installer);
    if (!faults.empty()) {
      std::string text;
      for (const std::string& fault : faults) text += (text.empty() ? "" : "; ") + fault;
      CloseDistribution();
      FailFile(run.installer, text);
    }
  }
  CloseDistribution();
  return opened.header.FileCount;
}

}  // namespace mkdist
