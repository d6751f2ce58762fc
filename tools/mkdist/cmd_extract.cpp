/*
 * Runs the extract command. Options are collected into an EngineRun, which takes exactly one
 * installer operand and at least one --folder. A code page is built from --codepage, and RunEngine
 * is called inside RunGuarded.
 */
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "engine_run.h"
#include "tool_common.h"
#include "tool_platform.h"

namespace mkdist {

namespace {

const char kExtractHelp[] =
    "usage: mkdist extract FILE --folder 0=DIR [--folder N=DIR ...] [--codepage CP] [--no-progress]\n"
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
    "  --codepage CP    the Windows code page of the installer's names (default 1252): names\n"
    "                   are written in UTF-8; one with a byte that is no character in CP keeps\n"
    "                   its bytes as they are\n"
    "  --no-progress    no progress bar (it is drawn only when stdout is a terminal)\n"
    "\n"
    "Exit status 0 on success; 1 with one line on stderr (the installer's wording) on a fault;\n"
    "2 misuse (unknown option, missing value or operand). A fault undoes what the run\n"
    "changed: files it wrote and folders it made go, files it replaced or deleted come back.\n";

}  // namespace

int RunExtract(int argc, char** argv) {
  UseToolPlatform("extract");
  return RunGuarded("extract", [&] {
    EngineRun run;
    // This checks stdout, not stderr as build does, since the extract help says the bar is drawn
    // only when stdout is a terminal.
    run.progress = isatty(STDOUT_FILENO) != 0;
    bool help = false, version = false;
    std::string codePageName = "1252";
    const std::vector<std::string> operands =
        ParseArgs(argc, argv,
                  {{"folder", 0, true}, {"no-progress", 0, false}, {"help", 'h', false}, {"version", 0, false},
                   {"codepage", 0, true}},
                  [&](size_t option, const char* value) {
                    // The indices follow the order of the inline spec list: folder, no-progress,
                    // help, version, codepage.
                    if (option == 0) run.folders.push_back(ParseFolderArg(value));
                    if (option == 1) run.progress = false;
                    if (option == 2) help = true;
                    if (option == 3) version = true;
                    // A codepage option requires a value, so getopt_long never passes null here.
                    if (option == 4) codePageName = value;
                  });
    // kExitStatusHelp is not appended, because kExtractHelp ends with its own exit-status
    // paragraph; help wins over version.
    if (help) {
      std::fputs(kExtractHelp, stdout);
      return kExitOk;
    }
    if (version) {
      PrintVersion();
      return kExitOk;
    }
    if (operands.empty()) Misuse("expected an installer file");
    if (operands.size() > 1) Misuse("more than one installer file given");
    run.installer = operands[0];
    if (run.folders.empty()) Misuse("at least one --folder N=DIR is required");
    // run keeps only a pointer to this local, so the code page must outlive the RunEngine call
    // below.
    const CodePage codePage(codePageName);
    run.codePage = &codePage;
    RunEngine(run);
    return kExitOk;
  });
}

}  // namespace mkdist
