#include <cstdio>
#include <string>

#include "commands.h"
#include "engine_run.h"
#include "tool_common.h"
#include "tool_platform.h"

namespace mkdist {

namespace {

const char kVerifyHelp[] =
    "usage: mkdist verify FILE\n"
    "\n"
    "Checks the installer FILE as the installer itself would while installing every folder:\n"
    "the header's checksum, every entry record's checksum, every content's packed and unpacked\n"
    "checksum, and decodes every packed entry. Nothing is written. A diskette set is read from\n"
    "setup.001, setup.002, ... beside FILE.\n"
    "\n"
    "Exit status 0 when everything is sound; 1 with the installer's own wording of the first\n"
    "fault, for example \"Corrupted installation file(s) (err=5).\".\n";

}  // namespace

int RunVerify(int argc, char** argv) {
  if (WantsHelp(argc, argv)) {
    std::fputs(kVerifyHelp, stdout);
    return 0;
  }
  UseToolPlatform("verify");
  return RunGuarded("verify", [&] {
    if (argc != 2) Fail("expected one installer file (see mkdist verify --help)");
    EngineRun run;
    run.installer = argv[1];
    run.dryRun = true;
    const uint32_t entries = RunEngine(run);
    std::printf("%s: %u entries verified\n", run.installer.c_str(), entries);
    return 0;
  });
}

}  // namespace mkdist
