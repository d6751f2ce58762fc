#include <cstdio>
#include <cstring>

#include "args.h"
#include "commands.h"
#include "platform/platform.h"
#include "tool_common.h"

namespace {

struct Command {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* summary;
};

constexpr Command kCommands[] = {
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

}  // namespace

int main(int argc, char** argv) {
  // The core allocates and reaches files through the platform backend; commands
  // that run the installer's engine replace it with their own table.
  inst::SetPlatform(inst::PosixPlatform());
  if (argc < 2) return Usage(stderr);
  if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) return Usage(stdout);
  if (!std::strcmp(argv[1], "--version") || !std::strcmp(argv[1], "-V")) {
    mkdist::PrintVersion();
    return mkdist::kExitOk;
  }
  for (const Command& command : kCommands) {
    if (!std::strcmp(argv[1], command.name)) return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "mkdist: unknown command '%s'\n", argv[1]);
  return Usage(stderr);
}
