#include "engine_run.h"

#include <cstdio>
#include <cstring>

#include "archive/extract.h"
#include "platform/platform.h"
#include "core/install_state.h"
#include "name_rules.h"
#include "tool_platform.h"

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
// Names come from the installer: never let a control character reach the terminal.
void BarFile(const char* name) { g_currentName = Printable(name); }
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

const inst::Platform* g_base = nullptr;

bool ReplacingReplaceFile(const char* from, const char* to) {
  if (g_base->ReplaceFile(from, to)) return true;
  const int32_t attributes = g_base->QueryAttributes(to);
  if (attributes == -1 || (attributes & (inst::kAttrDirectory | inst::kAttrReadOnly)) != inst::kAttrReadOnly) {
    return false;
  }
  if (!g_base->ChangeAttributes(to, static_cast<uint32_t>(attributes) & ~uint32_t{inst::kAttrReadOnly})) return false;
  return g_base->ReplaceFile(from, to);
}

// --------------------------------------------------------- dry-run table
//
// Writes go to a sink, folders and deletions succeed without touching the
// disk, so the engine runs every check and decode and changes nothing. The
// payload is still read through the real files.

char g_sinkTag;
inst::PlatformFile* const kSink = reinterpret_cast<inst::PlatformFile*>(&g_sinkTag);

int32_t DryQueryAttributes(const char*) { return static_cast<int32_t>(inst::kAttrDirectory); }
bool DryChangeAttributes(const char*, uint32_t) { return true; }
bool DrySucceed(const char*) { return true; }
inst::PlatformFile* DryCreateForWrite(const char*) { return kSink; }
size_t DryWrite(inst::PlatformFile* file, const void* buffer, size_t bytes) {
  return file == kSink ? bytes : g_base->Write(file, buffer, bytes);
}
bool DryClose(inst::PlatformFile* file) { return file == kSink || g_base->Close(file); }
bool DryReplaceFile(const char*, const char*) { return true; }
bool DryGetWriteTime(const char*, int64_t*) { return false; }
bool DrySetFileTimes(const char*, int64_t) { return true; }
inst::PlatformFind* DryListFirst(const char*, inst::FoundFile*) { return nullptr; }

inst::Platform g_engineTable;

}  // namespace

uint32_t RunEngine(const EngineRun& run) {
  const OpenedDistribution opened = OpenDistribution(run.installer);
  g_engineTable = inst::Sys();  // the tool table: reports and exits
  g_base = &inst::Sys();
  if (run.dryRun) {
    g_engineTable.QueryAttributes = DryQueryAttributes;
    g_engineTable.ChangeAttributes = DryChangeAttributes;
    g_engineTable.MakeFolder = DrySucceed;
    g_engineTable.RemoveFolder = DrySucceed;
    g_engineTable.RemoveFile = DrySucceed;
    g_engineTable.CreateForWrite = DryCreateForWrite;
    g_engineTable.Write = DryWrite;
    g_engineTable.Close = DryClose;
    g_engineTable.ReplaceFile = DryReplaceFile;
    g_engineTable.GetWriteTime = DryGetWriteTime;
    g_engineTable.SetFileTimes = DrySetFileTimes;
    g_engineTable.ListFirst = DryListFirst;
  } else {
    g_engineTable.ReplaceFile = ReplacingReplaceFile;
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
    std::strcpy(inst::g_install.DestFolders[i], run.dryRun ? "verify" : "");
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
  inst::SetPlatform(&g_engineTable);
  inst::ExtractFiles(options);
  CloseDistribution();
  return opened.header.FileCount;
}

}  // namespace mkdist
