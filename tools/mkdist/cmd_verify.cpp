#include <cstdio>

#include "commands.h"

namespace mkdist {

// Placeholder until the command is written.
int RunVerify(int, char**) {
  std::fprintf(stderr, "mkdist verify: not available yet\n");
  return 2;
}

}  // namespace mkdist
