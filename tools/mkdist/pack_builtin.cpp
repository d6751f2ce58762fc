// pack_builtin LICENCE OUT: the built-in product (the sample, core/product.h)
// with the agreement text LICENCE, in the description's form, packed into
// the block the stub carries in its resources (format/packed_block.h). Built
// with the build machine's own compiler and run while the stub is
// cross-built; it needs nothing of the platform seam but memory.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/product.h"
#include "format/packed_block.h"
#include "platform/platform.h"
#include "product_encode.h"

namespace {

void* Allocate(size_t bytes) { return std::malloc(bytes); }
void EndProcess(int exitCode) { std::exit(exitCode == 0 ? 1 : exitCode); }  // only on failure here
int ShowMessageBox(inst::WindowHandle, const char* text, const char*, unsigned) {
  std::fprintf(stderr, "pack_builtin: %s\n", text);
  return inst::kIdOk;
}

bool ReadAll(const char* path, std::string* text) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) text->append(block, got);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pack_builtin LICENCE OUT\n");
    return 2;
  }
  static inst::Platform table{};
  table.Allocate = Allocate;
  table.EndProcess = EndProcess;
  table.ShowMessageBox = ShowMessageBox;
  inst::SetPlatform(&table);

  std::string licence;
  if (!ReadAll(argv[1], &licence)) {
    std::fprintf(stderr, "pack_builtin: %s: cannot be read\n", argv[1]);
    return 1;
  }
  inst::ProductDescription product = inst::SampleProduct();
  product.licence = licence.c_str();
  const std::vector<uint8_t> form = mkdist::EncodeProductForm(product);
  std::vector<uint8_t> packed(form.size() + form.size() / 2 + 1024);
  const size_t size = inst::PackBlock(form.data(), form.size(), packed.data(), packed.size());
  if (size == 0) {
    std::fprintf(stderr, "pack_builtin: the description cannot be packed\n");
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr || std::fwrite(packed.data(), 1, size, out) != size || std::fclose(out) != 0) {
    std::fprintf(stderr, "pack_builtin: %s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
