// Usage: stub_signature_check STUB...
// Fails when a stub cannot be read, or holds the exact signature anywhere, or
// does not hold the program's altered copy (then the check would prove nothing).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "format/header.h"

int main(int argc, char** argv) {
  unsigned char exact[inst::kSignatureSize];
  inst::MakeDistributionSignature(exact);
  std::vector<unsigned char> altered(exact, exact + inst::kSignatureSize);
  altered[40] = static_cast<unsigned char>(altered[40] - 1);
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<unsigned char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.empty()) {
      std::fprintf(stderr, "%s: cannot read the stub (build the win32 and win64 presets first)\n", argv[i]);
      ++failures;
      continue;
    }
    bool holdsExact = std::search(image.begin(), image.end(), exact, exact + inst::kSignatureSize) != image.end();
    bool holdsAltered = std::search(image.begin(), image.end(), altered.begin(), altered.end()) != image.end();
    std::printf("%s: %zu bytes, exact signature %s, altered copy %s\n", argv[i], image.size(),
                holdsExact ? "FOUND" : "absent", holdsAltered ? "present" : "MISSING");
    if (holdsExact || !holdsAltered) ++failures;
  }
  return failures ? 1 : 0;
}
