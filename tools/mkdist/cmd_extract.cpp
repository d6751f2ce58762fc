#include <cstdio>

#include "commands.h"

namespace mkdist {

// Placeholder until the command is written.
int RunExtract(int, char**) {
  std::fprintf(stderr, "mkdist extract: not available yet\n");
  return 2;
}

}  // namespace mkdist
