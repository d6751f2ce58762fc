#include "steps/program_group.h"

#include <cstdlib>

#include "core/install_state.h"
#include "core/log.h"
#include "core/page_result.h"
#include "core/product.h"
#include "core/reports.h"
#include "core/text_or_end.h"
#include "engine/install_record.h"
#include "engine/record_file.h"
#include "engine/uninstall_record.h"
#include "text/text.h"
#include "winsvc/paths.h"
#include "winsvc/shell.h"
#include "winsvc/shortcut.h"

namespace inst {

namespace {

constexpr unsigned kWarningFlags = kMbOk | kMbIconExclamation | kMbSystemModal;
// The warning reports the first shortcuts one by one and the rest together.
constexpr int kShortcutsReportedAlone = 5;

void ShowPosition(int position) {
  if (Sys().ProgressBytes) Sys().ProgressBytes(position);
}

void Pump() {
  if (Sys().PumpMessages) Sys().PumpMessages();
}

void Pause() {
  Pump();
  if (g_install.ExpressMode == 0) Sys().SleepMs(100);
}

void CloseProgress() {
  if (Sys().ProgressEnd) Sys().ProgressEnd();
}

// The bar's position before shortcut k: the first five from 301 in steps
// of 143, the rest from 17 in steps of 1000/7 (the bar runs to 1000 and
// then shows full).
int ShortcutPosition(int k) {
  return k < kShortcutsReportedAlone ? 301 + 143 * k : 17 + (1000 * (k - kShortcutsReportedAlone)) / 7;
}

// The path of a file below one of the destination folders.
char* BelowFolder(int folder, const char* path) { return JoinTexts({g_install.DestFolders[folder], "\\", path}); }

// One shortcut of the group: the file groupFolder\ + title + ".lnk", with
// the check on the working folder. A program shortcut runs its target with
// its arguments; a document shortcut opens a file below its folder. A
// written shortcut gets its two record lines: what it runs, then its final
// file name.
[[gnu::noinline]] bool MakeGroupShortcut(const char* groupFolder, const ProductShortcut& shortcut) {
  char* target = ExpandProductText(shortcut.target);
  char* arguments = shortcut.arguments ? ExpandProductText(shortcut.arguments) : nullptr;
  char* workingFolder = ExpandProductText(shortcut.workingFolder ? shortcut.workingFolder : "");
  char* icon = ExpandProductText(shortcut.icon ? shortcut.icon : "");
  ShortcutRequest request = {};
  request.linkPath[0] = groupFolder;
  request.linkPath[1] = "\\";
  request.linkPath[2] = shortcut.title;
  request.linkPath[3] = ".lnk";
  request.description[0] = shortcut.description ? shortcut.description : shortcut.title;
  request.workingFolder[0] = workingFolder;
  request.iconFile[0] = icon;
  request.iconIndex = shortcut.iconIndex;
  request.check = kCheckFolder;
  char* finalName = nullptr;
  bool written;
  const char* runs;
  if (shortcut.kind == kShortcutDocument) {
    PathParts parts;
    SplitPath(target, &parts);
    char* document = JoinTexts({"\\", target});
    written = MakeDocumentShortcut(parts.nameStart, g_install.DestFolders[shortcut.folder], document, request,
                                   &finalName);
    std::free(document);
    runs = "Start";  // whatever the shortcut was made to run
  } else {
    request.target[0] = target;
    request.arguments = arguments;
    written = MakeShortcut(request, &finalName);
    runs = target;
  }
  if (written) {
    RecordShortcut(groupFolder, finalName ? finalName : "");
    AppendInstallRecord("desktop.program.group.name", runs);
    AppendInstallRecord("desktop.program.group.title", finalName ? finalName : "");
  }
  std::free(finalName);
  std::free(target);
  std::free(arguments);
  std::free(workingFolder);
  std::free(icon);
  return written;
}

// A shortcut with a condition is made only when its file is there.
bool ShortcutWanted(const ProductShortcut& shortcut) {
  if (shortcut.onlyIf == nullptr) return true;
  char* file = BelowFolder(shortcut.folder, shortcut.onlyIf);
  const bool present = IsPlainFile(file);
  std::free(file);
  return present;
}

}  // namespace

int CreateProgramGroup() {
  const ProductDescription& product = Product();
  if (Sys().ProgressBegin) Sys().ProgressBegin(".. Creating Program Group ..");

  const bool currentUser =
      product.groupScope == kGroupCurrentUser || g_install.ShortcutScope == kShortcutsCurrentUser;
  char* root = GetSpecialFolder(currentUser ? kCsidlPrograms : kCsidlCommonPrograms);
  if (!root) {
    ShowMessage(kWarningFlags, "Error - could not create program group (can't find Windows' 'StartMenu')");
    CloseProgress();
    return kPageNext;
  }
  const char* groupName = product.groupName ? product.groupName : "";
  char* groupFolder = JoinTexts({root, "\\", groupName});

  ShowPosition(16);
  Pause();
  ShowPosition(158);
  Pause();

  const int created = Sys().MakeFolder(groupFolder) ? 1 : 0;
  if (created) {
    LogEventLine(LogEvent::kFolderMade, groupFolder);
    AppendRecordText(RecordKind::kFolder, groupFolder);
  }
  AppendInstallRecord("desktop.program.group", groupName);

  // A shortcut that is not tried counts as made.
  bool alone[kShortcutsReportedAlone] = {true, true, true, true, true};
  bool rest = true;
  for (int k = 0; k < product.shortcutCount; ++k) {
    const ProductShortcut& shortcut = product.shortcuts[k];
    if (!ShortcutWanted(shortcut)) continue;
    ShowPosition(ShortcutPosition(k));
    Pause();
    const bool written = MakeGroupShortcut(groupFolder, shortcut);
    if (k < kShortcutsReportedAlone) {
      alone[k] = written;
    } else if (!written) {
      rest = false;
    }
  }

  ShowPosition(2302);
  Pump();
  if (g_install.ExpressMode == 0 && (product.groupFlags & kGroupOpensAtEnd)) {
    Sys().SleepMs(100);
    OpenWithShell(nullptr, groupFolder);
    Sys().SleepMs(1000);
    if (Sys().BringToTop) Sys().BringToTop(g_install.MainWindow);
  }

  bool allWritten = rest;
  for (bool written : alone) allWritten = allWritten && written;
  if (!allWritten) {
    // The folder's creation, then each shortcut reported alone, then the rest.
    char numbers[2 * (kShortcutsReportedAlone + 2) + 1];
    int at = 0;
    numbers[at++] = static_cast<char>('0' + created);
    const int reported = product.shortcutCount < kShortcutsReportedAlone ? product.shortcutCount : kShortcutsReportedAlone;
    for (int k = 0; k < reported; ++k) {
      numbers[at++] = ',';
      numbers[at++] = alone[k] ? '1' : '0';
    }
    if (product.shortcutCount > kShortcutsReportedAlone) {
      numbers[at++] = ',';
      numbers[at++] = rest ? '1' : '0';
    }
    numbers[at] = '\0';
    ShowMessage(kWarningFlags, "Error - can't create program group at %s (err=%s)", groupFolder, numbers);
  }

  Pump();
  if (g_install.ExpressMode == 0) Sys().SleepMs(250);
  std::free(root);
  std::free(groupFolder);
  CloseProgress();
  return kPageNext;
}

}  // namespace inst
