#include <cstdio>

#include "lh5_encode.h"

namespace mkdist {

// Placeholder until the encoder lands.
int EncodeCommand(int, char**) {
  std::fprintf(stderr, "mkdist lh5 encode: not available yet\n");
  return 2;
}

}  // namespace mkdist
