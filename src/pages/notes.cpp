#include "pages/notes.h"

#include "core/text_or_end.h"
#include "text/text.h"
#include "winsvc/paths.h"
#include "winsvc/shell.h"

namespace inst {

const char kNotesText[] =
    "Files installed! See \"Library Installation\" in the KESTO 'C' Library Reference Manual for hardware and "
    "software configuration options.\n"
    "\n"
    "Also, see files:\n"
    "KESTODST.TXT \tDescribes the various files installed.\n"
    "KESTORLS.TXT \tUp-to-the minute release notes.\n"
    "KESTO.HTM    \tThe full KESTO Reference Manual.\n"
    "\n"
    "If the LUMAT C/C++ Library was also installed:\n"
    "LUMATDST.TXT \tDescribes the various files installed.\n"
    "LUMATRLS.TXT \tUp-to-the minute release notes.";

namespace {

struct NotesFile {
  const char* name;
  bool onlyWhenPresent;  // the LUMAT library is installed by its own product
};

constexpr NotesFile kNotesFiles[] = {
    {"\\KESTODST.TXT", false},
    {"\\KESTORLS.TXT", false},
    {"\\LUMATDST.TXT", true},
    {"\\LUMATRLS.TXT", true},
};

}  // namespace

void OpenNotesFiles(const char* sdkFolder, WindowHandle owner) {
  for (const NotesFile& file : kNotesFiles) {
    char* path = JoinTexts({sdkFolder, file.name});
    if (!file.onlyWhenPresent || IsPlainFile(path)) OpenWithShell(owner, path);
    FreeAndClear(&path);
  }
}

}  // namespace inst
