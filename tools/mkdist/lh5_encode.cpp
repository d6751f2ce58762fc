// `mkdist lh5 encode [--best] IN OUT`: packs IN into a raw -lh5- stream at
// OUT (no header, no length: whoever stores it records IN's length). "-"
// stands for standard input or output.
#include "lh5_encode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/lzh_decoder.h"
#include "archive/lzh_encoder.h"
#include "platform/platform.h"

namespace mkdist {
namespace {

constexpr const char* kUsage =
    "usage: mkdist lh5 encode [--best] IN OUT\n"
    "  Packs IN into a raw -lh5- stream written to OUT (\"-\": standard input/output).\n"
    "  The stream carries no length: record IN's size beside it.\n"
    "  --best  slower, smaller packing (priced optimal parsing)\n";

int Fail(const std::string& what, const std::string& fault) {
  std::fprintf(stderr, "mkdist lh5 encode: %s: %s\n", what.c_str(), fault.c_str());
  return 1;
}

bool ReadAll(std::FILE* f, std::vector<uint8_t>* data) {
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data->insert(data->end(), buffer, buffer + n);
  return !std::ferror(f);
}

}  // namespace

int EncodeCommand(int argc, char** argv) {
  inst::LzhEncodeMode mode = inst::LzhEncodeMode::kDefault;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--best") {
      mode = inst::LzhEncodeMode::kBest;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "mkdist lh5 encode: unknown option %s\n%s", a.c_str(), kUsage);
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string& inName = files[0];
  const std::string& outName = files[1];

  std::vector<uint8_t> input;
  std::FILE* in = inName == "-" ? stdin : std::fopen(inName.c_str(), "rb");
  if (in == nullptr) return Fail(inName, std::string("cannot open: ") + std::strerror(errno));
  bool readOk = ReadAll(in, &input);
  if (in != stdin) std::fclose(in);
  if (!readOk) return Fail(inName, "read failed");
  if (input.size() > 0xFFFFFFF0u) return Fail(inName, "too large for a -lh5- entry (4 GiB or more)");

  inst::LzhDecoder* record = nullptr;
  if (inst::CreateDecoder(&record) != inst::kLzhOk) return Fail(inName, "out of memory");
  // Packed data never needs much more than the input; grow and retry if a
  // pathological input proves otherwise.
  std::vector<uint8_t> output(input.size() + input.size() / 2 + 4096);
  int32_t result = 0;
  size_t written = 0;
  for (;;) {
    inst::ByteRange inRange{input.data(), input.data() + input.size(), 0};
    inst::ByteRange outRange{output.data(), output.data() + output.size(), 0};
    result = inst::EncodeStream(record, &inRange, &outRange, mode);
    written = static_cast<size_t>(outRange.next - output.data());
    if (result != 0) break;
    output.resize(output.size() * 2);
  }
  inst::DestroyDecoder(&record);
  if (result != 1) return Fail(inName, "encoder failed (" + std::to_string(result) + ")");

  std::FILE* out = outName == "-" ? stdout : std::fopen(outName.c_str(), "wb");
  if (out == nullptr) return Fail(outName, std::string("cannot create: ") + std::strerror(errno));
  bool ok = std::fwrite(output.data(), 1, written, out) == written;
  ok = (out == stdout ? std::fflush(out) == 0 : std::fclose(out) == 0) && ok;
  if (!ok) return Fail(outName, std::string("write failed: ") + std::strerror(errno));
  return 0;
}

}  // namespace mkdist
