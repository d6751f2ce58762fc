#include <cstdio>

#include "commands.h"

namespace mkdist {

// Placeholder until the command is written.
int RunBuild(int, char**) {
  std::fprintf(stderr, "mkdist build: not available yet\n");
  return 2;
}

}  // namespace mkdist
