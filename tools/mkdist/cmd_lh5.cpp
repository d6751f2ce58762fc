#include <cstdio>

#include "commands.h"

namespace mkdist {

// Placeholder until the command is written.
int RunLh5(int, char**) {
  std::fprintf(stderr, "mkdist lh5: not available yet\n");
  return 2;
}

}  // namespace mkdist
