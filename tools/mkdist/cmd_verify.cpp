/*
 * Checks an installer in two passes. First InstallerNameFaults checks the entry names and header
 * texts against the code page and collects warnings; all of its faults are joined into one message
 * that ends the command. Then RunEngine runs the installer engine over the file as a dry run and
 * returns the number of entries it checked. Warnings are printed only once the engine has passed,
 * and, like the success line, are suppressed by -q.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "engine_run.h"
#include "installer_entries.h"
#include "name_rules.h"
#include "tool_common.h"
#include "tool_platform.h"

namespace mkdist {

namespace {

const char kVerifyHelp[] =
    "usage: mkdist verify [-q] [--codepage CP] FILE\n"
    "\n"
    "Checks the installer FILE as the installer itself would while installing every folder:\n"
    "the header's checksum, every entry record's checksum, every content's packed and unpacked\n"
    "checksum, and decodes every packed entry. Nothing is written. A diskette set is read from\n"
    "setup.001, setup.002, ... beside FILE.\n"
    "\n"
    "Exit status 0 when everything is sound; 1 with the installer's own wording of the first\n"
    "fault, for example \"Corrupted installation file(s) (err=5).\".\n"
    "\n"
    "Then checks what the builder refuses, on an installer made by anyone: names Windows\n"
    "cannot create, names equal ignoring case or a file where another entry needs a folder,\n"
    "installed paths over 259 characters under the default folders, and names or header texts\n"
    "with bytes that are no character in the code page CP (default 1252). Each is one line\n"
    "naming the entry; exit status 1. A file name that a purged folder carries twice is a\n"
    "warning (exit status 0).\n"
    "\n"
    "An installer that carries a product description (mkdist build --product-file) has it\n"
    "checked too: its entry's checksums, that the installer can read it, that its steps form\n"
    "a sequence the wizard can run, and that its texts are characters of the code page.\n"
    "\n"
    "  --codepage CP   the Windows code page of the installer's names and texts\n"
    "  -q, --quiet     no line on success\n"
    "  -h, --help      this text\n"
    "  --version       the tool's version\n"
    "\n";

}  // namespace

int RunVerify(int argc, char** argv) {
  UseToolPlatform("verify");
  return RunGuarded("verify", [&] {
    bool help = false, version = false, quiet = false;
    std::string codePageName = "1252";
    const std::vector<std::string> operands = ParseArgs(
        argc, argv, {{"codepage", 0, true}, {"quiet", 'q', false}, {"help", 'h', false}, {"version", 0, false}},
        [&](size_t option, const char* value) {
          // The indices follow the order of the option table above.
          if (option == 0) codePageName = value;
          if (option == 1) quiet = true;
          if (option == 2) help = true;
          if (option == 3) version = true;
        });
    if (AnswerHelpOrVersion(help, version, kVerifyHelp)) return kExitOk;
    if (operands.size() != 1) Misuse("expected one installer file");
    const CodePage codePage(codePageName);
    EngineRun run;
    run.installer = operands[0];
    // A dry run has the engine read and check everything without installing anything.
    run.dryRun = true;
    // Names first: the engine models the destination too and would stop at
    // the first clash in the installer's words, without naming the entries.
    std::vector<std::string> warnings;
    const std::vector<std::string> nameFaults = InstallerNameFaults(run.installer, codePage, &warnings);
    if (!nameFaults.empty()) {
      std::string message;
      // The faults are joined with newlines so that each one stays on its own line.
      for (const std::string& fault : nameFaults) message += (message.empty() ? "" : "\n") + fault;
      Fail(message);
    }
    const uint32_t entries = RunEngine(run);  // ends the process on damage
    if (!quiet) {
      // The warnings are printed only here, after RunEngine has returned.
      for (const std::string& warning : warnings) std::fprintf(stderr, "mkdist verify: warning: %s\n", warning.c_str());
    }
    if (!quiet) std::printf("%s: %u entries verified\n", Printable(run.installer).c_str(), entries);
    return kExitOk;
  });
}

}  // namespace mkdist
