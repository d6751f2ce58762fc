#include <cstdio>

#include "commands.h"

namespace mkdist {

// Placeholder until the command is written.
int RunList(int, char**) {
  std::fprintf(stderr, "mkdist list: not available yet\n");
  return 2;
}

}  // namespace mkdist
