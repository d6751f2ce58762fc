#include <cerrno>
#include <cstdio>
#include <cstring>

#include "args.h"
#include "commands.h"
#include "platform/platform.h"
#include "tool_common.h"
#include "work_file.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* summary;
};

constexpr Command kCommands[] = {
    {"init", mkdist::RunInit, "write a starter product file for a folder tree"},
    {"build", mkdist::RunBuild, "pack folders into an installer or a diskette set"},
    {"list", mkdist::RunList, "show an installer's header and entries"},
    {"verify", mkdist::RunVerify, "check every checksum and decode every packed entry"},
    {"extract", mkdist::RunExtract, "install an installer's folders into directories"},
    {"lh5", mkdist::RunLh5, "encode or decode a raw -lh5- stream"},
};

int Usage(FILE* out) {
  std::fprintf(out, "usage: mkdist COMMAND [ARGS...]   (mkdist COMMAND --help for details)\n"
                    "       mkdist --version\n\ncommands:\n");
  for (const Command& command : kCommands) std::fprintf(out, "  %-8s %s\n", command.name, command.summary);
  std::fprintf(out, "\n%s", mkdist::kExitStatusHelp);
  return out == stdout ? mkdist::kExitOk : mkdist::kExitMisuse;
}

// Output that never reached its file (a full disk, a closed pipe) is a
// failure even when the command itself went well: a listing cut short must
// not pass for a whole one.
int FinishOutput(const char* command, int status) {
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
  const int saved = errno;
  // A stdout closed by the caller is no fault when nothing was written to it.
  const bool closeFailed = std::fclose(stdout) != 0 && errno != EBADF;
  if (!failed && !closeFailed) return status;
  std::fprintf(stderr, "mkdist%s%s: cannot write standard output: %s\n", command ? " " : "", command ? command : "",
               std::strerror(failed ? saved : errno));
  return status == mkdist::kExitOk ? mkdist::kExitBadData : status;
}

}  // namespace

int main(int argc, char** argv) {
  // The core allocates and reaches files through the platform backend; commands
  // that run the installer's engine replace it with their own table.
  inst::SetPlatform(inst::PosixPlatform());
  mkdist::InstallInterruptCleanup();
  if (argc < 2) return Usage(stderr);
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) return FinishOutput(nullptr, Usage(stdout));
  if (!std::strcmp(argv[1], "--version") || !std::strcmp(argv[1], "-V")) {
    mkdist::PrintVersion();
    return FinishOutput(nullptr, mkdist::kExitOk);
  }
  for (const Command& command : kCommands) {
    if (!std::strcmp(argv[1], command.name)) return FinishOutput(command.name, command.run(argc - 1, argv + 1));
  }
  std::fprintf(stderr, "mkdist: unknown command '%s'\n", argv[1]);
  return Usage(stderr);
}
