#include "tool_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/payload_reader.h"
#include "dist_build.h"
#include "platform/platform.h"
#include "core/install_state.h"
#include "core/reports.h"
#include "tool_common.h"

namespace mkdist {

namespace {

// The drive letter the tool pretends the installer was started from; only
// the volume names carry it.
constexpr char kToolDrive = 'A';

inst::Platform g_table;
std::string g_command = "mkdist";
std::string g_installer;
void (*g_beforeReport)() = nullptr;

// The report as one line: lines joined by blanks, the closing line dropped.
std::string OneLine(const char* text) {
  std::string line;
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    if (!end) end = p + std::strlen(p);
    std::string part(p, static_cast<size_t>(end - p));
    while (!part.empty() && (part.back() == '\r' || part.back() == ' ')) part.pop_back();
    if (!part.empty() && part != "Installation terminated.") {
      if (!line.empty()) line += ' ';
      line += part;
    }
    p = *end ? end + 1 : end;
  }
  return line;
}

void Report(const std::string& text) {
  if (g_beforeReport) g_beforeReport();
  std::fprintf(stderr, "mkdist %s: %s%s%s\n", g_command.c_str(), g_installer.c_str(), g_installer.empty() ? "" : ": ",
               text.c_str());
}

int ToolShowMessageBox(inst::WindowHandle, const char* text, const char*, unsigned flags) {
  int volume = 0;
  if ((flags & 0xF) == inst::kMbOkCancel && std::sscanf(text, "Please insert diskette %d", &volume) == 1) {
    char name[inst::kPathBufferSize];
    inst::MakeVolumeName(kToolDrive, volume, name, sizeof name);
    const int32_t attributes = inst::PosixPlatform()->QueryAttributes(name);
    // The backend opens regular files only; anything else would be asked for
    // again and again.
    if (attributes != -1 && (attributes & (inst::kAttrDirectory | inst::kAttrSystem)) == 0) return inst::kIdOk;
    Report("volume " + std::to_string(volume) + " of the diskette set " +
           (attributes == -1 ? "is missing: " : "is not a regular file: ") + VolumePath(g_installer, volume));
    inst::QuietExit();  // removes a half-written file first
  }
  Report(OneLine(text));
  return (flags & 0xF) == inst::kMbYesNo ? inst::kIdNo : inst::kIdOk;
}

void ToolEndProcess(int) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(1);
}

}  // namespace

void UseToolPlatform(const char* command) {
  g_command = command;
  g_table = *inst::PosixPlatform();
  g_table.ShowMessageBox = ToolShowMessageBox;
  g_table.EndProcess = ToolEndProcess;
  // The installer pauses after each message for its window to settle; a
  // console has none (a 952-volume set would wait 10 s for nothing).
  g_table.SleepMs = [](unsigned) {};
  inst::SetPlatform(&g_table);
}

void SetBeforeReport(void (*hook)()) { g_beforeReport = hook; }

void SetToolInstaller(const std::string& path) { g_installer = path; }

OpenedDistribution OpenDistribution(const std::string& path) {
  SetToolInstaller(path);
  inst::PlatformFile* file = inst::Sys().OpenRead(path.c_str());
  if (!file) FailFile(path, errno == EINVAL ? "not a regular file" : "cannot open: " + ErrnoText());
  OpenedDistribution opened{};
  const inst::LocateResult result = inst::FindDistribution(file, &opened.header, &opened.headerOffset, inst::g_install.HeaderBytes);
  if (result != inst::LocateResult::kFound) {
    inst::Sys().Close(file);
    const std::string text = inst::LocateFailureText(result);
    FailFile(path, result == inst::LocateResult::kNotFound ? "not an installer: " + text : text);
  }
  opened.diskettes = opened.header.VolumeNumber != inst::kSingleFileVolume;
  inst::g_install.Header = opened.header;
  inst::g_install.SourceDrive = kToolDrive;
  // The payload reader asks for "A:\setup.NNN": the files beside the installer.
  const size_t slash = path.rfind('/');
  inst::MapPosixDrive(kToolDrive, slash == std::string::npos ? "." : path.substr(0, slash).c_str());
  if (opened.diskettes) {
    // As start-up does: the installer's own file supplies no payload bytes.
    inst::Sys().Close(file);
    file = nullptr;
  }
  inst::g_install.ProgramFile = file;
  inst::ResetPayloadReader();  // nothing read ahead of another file
  return opened;
}

void CloseDistribution() {
  if (inst::g_install.ProgramFile) inst::Sys().Close(inst::g_install.ProgramFile);
  inst::g_install.ProgramFile = nullptr;
}

}  // namespace mkdist
