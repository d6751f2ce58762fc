#include "steps/program_group.h"

#include <cstdlib>

#include "core/install_state.h"
#include "core/page_result.h"
#include "core/reports.h"
#include "core/text_or_end.h"
#include "engine/install_record.h"
#include "text/text.h"
#include "winsvc/paths.h"
#include "winsvc/shell.h"
#include "winsvc/shortcut.h"

namespace inst {

namespace {

constexpr char kGroupName[] = "DRAV Imaging";
constexpr char kNotePad[] = "NotePad";
constexpr char kExamplePrefix[] = "KESTO Example File - ";
constexpr unsigned kWarningFlags = kMbOk | kMbIconExclamation | kMbSystemModal;

struct NotesShortcut {
  const char* title;  // the file name without ".lnk" and the description
  const char* notes;  // the notes file NotePad opens
};
constexpr NotesShortcut kKestoNotes[] = {
    {"KESTO Distribution Notes", "KESTODST.TXT"},
    {"KESTO Release Notes", "KESTORLS.TXT"},
};
constexpr NotesShortcut kLumatNotes[] = {
    {"LUMAT Release Notes", "LUMATRLS.TXT"},
    {"LUMAT Distribution Notes", "LUMATDST.TXT"},
};

// Relative to the installation folder; the shortcut is named by the text
// after the last backslash.
constexpr const char* kExamples[] = {
    "examples\\C\\kestoex1.c",       "examples\\C\\kestoel1.c",        "examples\\C\\kestoel3.c",
    "examples\\CPP\\kestoex2.cpp",   "examples\\CPP\\kestoex2.rc",     "examples\\CPP\\kestoex2.h",
    "examples\\CPP\\kestoex4.cpp",   "examples\\CPP\\kestoex4.rc",     "examples\\CPP\\kestoex5.cpp",
    "examples\\CPP\\kestoexd.cpp",   "examples\\CPP\\kestoexd.rc",     "examples\\CPP\\kestoexp.cpp",
    "examples\\VB\\kestoex3.vb",     "examples\\VB.NET\\kestoex6.vb",  "examples\\VB.NET\\kestoexd.vb",
    "examples\\C#.NET\\kestoex7.cs",
};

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

// One shortcut of the group with the settings they all share: the file
// groupFolder\ + name + ".lnk", working in the installation folder, no icon,
// the check on the working folder. It runs NotePad with arguments, or is the
// manual's document shortcut. A written shortcut gets its two record lines:
// what it runs, then its final file name.
[[gnu::noinline]] bool MakeGroupShortcut(const char* groupFolder, const char* namePrefix, const char* name,
                                         const char* descriptionTail, const char* arguments, bool manual) {
  ShortcutRequest request = {};
  request.linkPath[0] = groupFolder;
  request.linkPath[1] = namePrefix;
  request.linkPath[2] = name;
  request.linkPath[3] = ".lnk";
  request.workingFolder[0] = g_install.DestFolders[0];
  request.iconFile[0] = "";
  request.check = kCheckFolder;
  char* finalName = nullptr;
  bool written;
  const char* runs;
  if (manual) {
    request.description[0] = name;
    written = MakeDocumentShortcut("KESTO.HTM", g_install.DestFolders[0], "\\doc\\KESTO.HTM", request, &finalName);
    runs = "Start";  // whatever the shortcut was made to run
  } else {
    request.description[0] = descriptionTail ? kExamplePrefix : name;
    request.description[1] = descriptionTail;
    request.target[0] = kNotePad;
    request.arguments = arguments;
    written = MakeShortcut(request, &finalName);
    runs = kNotePad;
  }
  if (written) {
    AppendInstallRecord("desktop.program.group.name", runs);
    AppendInstallRecord("desktop.program.group.title", finalName ? finalName : "");
  }
  std::free(finalName);
  return written;
}

bool MakeNotesShortcut(const char* groupFolder, const NotesShortcut& row) {
  return MakeGroupShortcut(groupFolder, "\\", row.title, nullptr, row.notes, false);
}

}  // namespace

int CreateProgramGroup() {
  if (Sys().ProgressBegin) Sys().ProgressBegin(".. Creating Program Group ..");

  const int rootFolder =
      g_install.ShortcutScope == kShortcutsCurrentUser ? kCsidlPrograms : kCsidlCommonPrograms;
  char* root = GetSpecialFolder(rootFolder);
  if (!root) {
    ShowMessage(kWarningFlags, "Error - could not create program group (can't find Windows' 'StartMenu')");
    CloseProgress();
    return kPageNext;
  }
  char* groupFolder = JoinTexts({root, "\\", kGroupName});

  ShowPosition(16);
  Pause();
  ShowPosition(158);
  Pause();

  const int created = Sys().MakeFolder(groupFolder) ? 1 : 0;
  AppendInstallRecord("desktop.program.group", kGroupName);

  ShowPosition(301);
  Pause();
  const bool row1 = MakeNotesShortcut(groupFolder, kKestoNotes[0]);
  ShowPosition(444);
  Pause();
  const bool row2 = MakeNotesShortcut(groupFolder, kKestoNotes[1]);
  ShowPosition(587);
  Pause();
  const bool row3 = MakeGroupShortcut(groupFolder, "\\", "KESTO Reference Manual", nullptr, nullptr, true);

  // The LUMAT notes come only with an installation that carries them.
  bool row4 = true;
  bool row5 = true;
  char* lumatNotes = JoinTexts({g_install.DestFolders[0], "\\LUMATDST.TXT"});
  if (IsPlainFile(lumatNotes)) {
    ShowPosition(730);
    Pause();
    row4 = MakeNotesShortcut(groupFolder, kLumatNotes[0]);
    ShowPosition(873);
    Pause();
    row5 = MakeNotesShortcut(groupFolder, kLumatNotes[1]);
  }
  std::free(lumatNotes);

  bool examples = true;
  int index = 0;
  for (const char* example : kExamples) {
    ShowPosition(17 + (1000 * index) / 7);
    Pause();
    PathParts parts;
    SplitPath(example, &parts);
    if (!MakeGroupShortcut(groupFolder, "\\KESTO Example File - ", parts.nameStart, example, example, false))
      examples = false;
    ++index;
  }

  ShowPosition(2302);
  Pump();
  if (g_install.ExpressMode == 0) {
    Sys().SleepMs(100);
    OpenWithShell(nullptr, groupFolder);
    Sys().SleepMs(1000);
    if (Sys().BringToTop) Sys().BringToTop(g_install.MainWindow);
  }

  if (!(row1 && row2 && row3 && row4 && row5 && examples)) {
    ShowMessage(kWarningFlags, "Error - can't create program group at %s (err=%d,%d,%d,%d,%d,%d,%d)", groupFolder,
                created, row1 ? 1 : 0, row2 ? 1 : 0, row3 ? 1 : 0, row4 ? 1 : 0, row5 ? 1 : 0, examples ? 1 : 0);
  }

  Pump();
  if (g_install.ExpressMode == 0) Sys().SleepMs(250);
  std::free(root);
  std::free(groupFolder);
  CloseProgress();
  return kPageNext;
}

}  // namespace inst
