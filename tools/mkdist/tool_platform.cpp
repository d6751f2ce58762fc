#include "tool_platform.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dist_build.h"
#include "platform/platform.h"
#include "shell/install_state.h"
#include "tool_common.h"

namespace mkdist {

namespace {

// The drive letter the tool pretends the installer was started from; only
// the volume names carry it.
constexpr char kToolDrive = 'A';

inst::Platform g_table;
std::string g_command = "mkdist";
std::string g_installer;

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
  std::fprintf(stderr, "mkdist %s: %s%s%s\n", g_command.c_str(), g_installer.c_str(), g_installer.empty() ? "" : ": ",
               text.c_str());
}

// The volume number of "A:\setup.NNN", or 0 when path is not such a name.
int VolumeNumberOf(const char* path) {
  const char prefix[] = {kToolDrive, ':', '\\', 's', 'e', 't', 'u', 'p', '.', '\0'};
  if (std::strncmp(path, prefix, sizeof prefix - 1) != 0) return 0;
  const char* digits = path + sizeof prefix - 1;
  if (std::strlen(digits) < 3 || std::strlen(digits) > 9) return 0;
  int number = 0;
  for (const char* d = digits; *d; ++d) {
    if (*d < '0' || *d > '9') return 0;
    number = number * 10 + (*d - '0');
  }
  return number;
}

int ToolShowMessageBox(inst::WindowHandle, const char* text, const char*, unsigned flags) {
  int volume = 0;
  if ((flags & 0xF) == inst::kMbOkCancel && std::sscanf(text, "Please insert diskette %d", &volume) == 1) {
    const std::string path = VolumePath(g_installer, volume);
    if (access(path.c_str(), R_OK) == 0) return inst::kIdOk;
    Report("volume " + std::to_string(volume) + " of the diskette set is missing: " + path);
    std::fflush(stderr);
    std::exit(1);
  }
  Report(OneLine(text));
  return (flags & 0xF) == inst::kMbYesNo ? inst::kIdNo : inst::kIdOk;
}

void ToolEndProcess(int) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(1);
}

inst::PlatformFile* ToolOpenRead(const char* path) {
  if (const int volume = VolumeNumberOf(path)) return inst::PosixPlatform()->OpenRead(VolumePath(g_installer, volume).c_str());
  return inst::PosixPlatform()->OpenRead(path);
}

}  // namespace

void UseToolPlatform(const char* command) {
  g_command = command;
  g_table = *inst::PosixPlatform();
  g_table.ShowMessageBox = ToolShowMessageBox;
  g_table.EndProcess = ToolEndProcess;
  g_table.OpenRead = ToolOpenRead;
  inst::SetPlatform(&g_table);
}

void SetToolInstaller(const std::string& path) { g_installer = path; }

OpenedDistribution OpenDistribution(const std::string& path) {
  SetToolInstaller(path);
  inst::PlatformFile* file = inst::Sys().OpenRead(path.c_str());
  if (!file) FailFile(path, "cannot open: " + ErrnoText());
  OpenedDistribution opened{};
  const inst::LocateResult result = inst::FindDistribution(file, &opened.header, &opened.headerOffset);
  if (result != inst::LocateResult::kFound) {
    inst::Sys().Close(file);
    FailFile(path, std::string("not an installer: ") + inst::LocateFailureText(result));
  }
  opened.diskettes = opened.header.VolumeNumber != inst::kSingleFileVolume;
  inst::g_install.Header = opened.header;
  inst::g_install.SourceDrive = kToolDrive;
  if (opened.diskettes) {
    // As start-up does: the installer's own file supplies no payload bytes.
    inst::Sys().Close(file);
    file = nullptr;
  }
  inst::g_install.ProgramFile = file;
  return opened;
}

void CloseDistribution() {
  if (inst::g_install.ProgramFile) inst::Sys().Close(inst::g_install.ProgramFile);
  inst::g_install.ProgramFile = nullptr;
}

}  // namespace mkdist
