#include "shell/unattended.h"

#include <cstdlib>
#include <cstring>

#include "core/command_line.h"
#include "core/install_state.h"
#include "core/log.h"
#include "core/product.h"
#include "core/reports.h"
#include "core/text_or_end.h"
#include "pages/folder_rules.h"
#include "text/text.h"
#include "winsvc/windows_version.h"

namespace inst {

namespace {

// The platform in force: its message boxes go to the log instead of the
// screen (unattended), or to both (interactive with a log).
Platform g_quiet;
int (*g_showOnScreen)(WindowHandle, const char*, const char*, unsigned) = nullptr;

int LogAndShowMessageBox(WindowHandle owner, const char* text, const char* caption, unsigned flags) {
  LogLine("message: %s", text);
  return g_showOnScreen(owner, text, caption, flags);
}

void LogCommandLine(int argc, const char* const* argv) {
  char text[1000] = "";
  for (int i = 0; i < argc; ++i) {
    const char* argument = argv[i] ? argv[i] : "";
    const bool quote = argument[0] == '\0' || std::strchr(argument, ' ') != nullptr;
    if (i > 0) AppendBounded(text, " ", sizeof text);
    if (quote) AppendBounded(text, "\"", sizeof text);
    AppendBounded(text, argument, sizeof text);
    if (quote) AppendBounded(text, "\"", sizeof text);
  }
  LogLine("start: %s", text);
}

}  // namespace

void BeginRun(int argc, const char* const* argv, const char* tempFolder) {
  const CommandLine line = ParseCommandLine(argc, argv, Product());
  g_install.RunMode = line.mode;
  const bool unattended = line.mode != kRunInteractive;
  if (unattended) {
    g_install.ExpressMode = 1;
    g_quiet = Sys();
    g_quiet.ShowMessageBox = LogMessageBox;
    SetPlatform(&g_quiet);
  }
  if (line.logPath) {
    if (!OpenLog(line.logPath)) {
      char* text = JoinTexts({"Can't create the log file ", line.logPath, "."});
      FatalError(text);
    }
  } else if (line.log || unattended) {
    char path[kLogPathSize];
    OpenNewLog(tempFolder, path);  // no log is no reason to refuse an installation
  }
  if (!unattended && LogIsOpen()) {
    g_quiet = Sys();
    g_showOnScreen = g_quiet.ShowMessageBox;
    g_quiet.ShowMessageBox = LogAndShowMessageBox;
    SetPlatform(&g_quiet);
  }
  LogCommandLine(argc, argv);
  LogLine("Windows: %s%s", GetWindowsName(), IsAdministrator() ? ", administrator" : "");
}

void ApplyCommandLine(int argc, const char* const* argv) {
  const CommandLine line = ParseCommandLine(argc, argv, Product());
  const bool unattended = line.mode != kRunInteractive;
  if (line.help) RefuseExit(kCommandLineHelp);
  if (line.fault != CommandFault::kNone) RefuseExit(DescribeCommandFault(line));
  for (int folder = 0; folder < kFolderCount; ++folder) {
    if (line.folders[folder]) std::strcpy(g_install.DestFolders[folder], line.folders[folder]);
  }
  const ProductDescription& product = Product();
  for (int i = 0; line.componentsGiven && i < product.componentCount; ++i) {
    const int folder = product.components[i].folder;
    // A component whose folder is unknown (no system folder) stays out.
    g_install.ComponentSelected[folder] = line.components[folder] && g_install.DestFolders[folder][0] != '\0';
  }
  // Unattended, no folder page checks the folders on Next: the page's rules
  // apply here (messages go to the log), and a folder they refuse ends the
  // run before anything is made.
  for (int folder = 0; unattended && folder < kFolderCount; ++folder) {
    if (!g_install.ComponentSelected[folder]) continue;
    char* text = g_install.DestFolders[folder];
    ResolveDotComponents(text);
    if (!CheckFolderText(text, LongestEntryUnder(folder, nullptr)) || !AcceptFolderText(text)) {
      RefuseExit(JoinTexts({"An unattended installation can't use the folder ", text, "."}));
    }
  }
  for (int folder = 0; folder < kFolderCount; ++folder) {
    if (g_install.ComponentSelected[folder]) LogLine("folder %d: %s", folder, g_install.DestFolders[folder]);
  }
}

}  // namespace inst
