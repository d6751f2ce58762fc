#include <unistd.h>

#include <cstdio>
#include <string>

#include "commands.h"
#include "engine_run.h"
#include "tool_common.h"
#include "tool_platform.h"

namespace mkdist {

namespace {

const char kExtractHelp[] =
    "usage: mkdist extract FILE --folder 0=DIR [--folder N=DIR ...] [--no-progress]\n"
    "\n"
    "Installs the installer FILE's files the way the installer does, with its own extraction\n"
    "engine: every entry of a folder number named by --folder is written below DIR (folders\n"
    "are created as needed; existing files are replaced, read-only ones too, unlike the\n"
    "installer, which stops at them); the entries of other folders are\n"
    "read and checked but not written. Files keep their times and, when the distribution says\n"
    "so, are left read-only; delete entries remove their file or empty folder. A diskette set\n"
    "is read from setup.001, setup.002, ... beside FILE. Unlike the installer, the tool\n"
    "never deletes same-named files elsewhere in DIR before writing an entry.\n"
    "\n"
    "  --folder N=DIR   destination of folder number N (0..15); 0 is the installation folder,\n"
    "                   1 the DLL folder\n"
    "  --no-progress    no progress bar (it is drawn only when stdout is a terminal)\n"
    "\n"
    "Exit status 0 on success; 1 with one line on stderr (the installer's wording) on a fault;\n"
    "2 misuse (unknown option, missing value or operand). Files written before a fault stay.\n";

}  // namespace

int RunExtract(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kExtractHelp, stdout);
    return 0;
  }
  UseToolPlatform("extract");
  return RunGuarded("extract", [&] {
    EngineRun run;
    run.progress = isatty(STDOUT_FILENO) != 0;
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--folder") {
        run.folders.push_back(ParseFolderArg(OptionValue(argc, argv, &i)));
      } else if (arg == "--no-progress") {
        run.progress = false;
      } else if (!arg.empty() && arg[0] == '-') {
        Misuse("unknown option '" + arg + "'");
      } else if (run.installer.empty()) {
        run.installer = arg;
      } else {
        Misuse("more than one installer file given");
      }
    }
    if (run.installer.empty()) Misuse("expected an installer file");
    if (run.folders.empty()) Misuse("at least one --folder N=DIR is required");
    RunEngine(run);
    return 0;
  });
}

}  // namespace mkdist
