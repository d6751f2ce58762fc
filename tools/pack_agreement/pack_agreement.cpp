// pack_agreement IN OUT: packs the licence agreement text IN into the form the
// stub carries as a resource (pages/agreement.h). Built and run on the build
// machine while the stub is cross-built; it needs nothing of the platform seam
// but memory.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pages/agreement.h"
#include "platform/platform.h"

namespace {

void* Allocate(size_t bytes) { return std::malloc(bytes); }
void EndProcess(int exitCode) { std::exit(exitCode == 0 ? 1 : exitCode); }  // only on failure here
int ShowMessageBox(inst::WindowHandle, const char* text, const char*, unsigned) {
  std::fprintf(stderr, "pack_agreement: %s\n", text);
  return inst::kIdOk;
}
void SleepMs(unsigned) {}

bool ReadAll(const char* path, std::vector<uint8_t>* bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes->insert(bytes->end(), block, block + got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pack_agreement IN OUT\n");
    return 2;
  }
  static inst::Platform table{};
  table.Allocate = Allocate;
  table.EndProcess = EndProcess;
  table.ShowMessageBox = ShowMessageBox;
  table.SleepMs = SleepMs;
  inst::SetPlatform(&table);

  std::vector<uint8_t> text;
  if (!ReadAll(argv[1], &text)) {
    std::fprintf(stderr, "pack_agreement: %s: cannot be read\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> packed(text.size() + text.size() / 2 + 1024);
  const size_t size = inst::PackAgreement(text.data(), text.size(), packed.data(), packed.size());
  if (size == 0) {
    std::fprintf(stderr, "pack_agreement: %s: cannot be packed\n", argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(packed.data(), 1, size, out) != size || std::fclose(out) != 0) {
    std::fprintf(stderr, "pack_agreement: %s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
