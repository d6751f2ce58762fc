// `mkdist lh5`: the raw -lh5- codec on files.
//
//   mkdist lh5 decode --size N IN OUT   decode N bytes from the stream in IN
//   mkdist lh5 encode IN OUT            encode IN into a stream (lh5_encode.cpp)
//
// IN and OUT may be "-" for stdin and stdout. Exit status: 0 done, 1 the input
// or output failed, 2 usage.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "archive/lzh_decoder.h"
#include "commands.h"
#include "platform/platform.h"
#include "lh5_encode.h"

namespace mkdist {
namespace {

constexpr const char* kUsage =
    "usage: mkdist lh5 decode --size N IN OUT\n"
    "       mkdist lh5 encode IN OUT\n"
    "\n"
    "Runs the raw -lh5- codec: a bare bit stream with no archive header and no\n"
    "end marker, as packed entries of a distribution carry it. IN and OUT are\n"
    "files, or - for stdin and stdout.\n";

constexpr const char* kDecodeUsage =
    "usage: mkdist lh5 decode --size N IN OUT\n"
    "\n"
    "Decodes the first N bytes that the -lh5- stream in IN describes and writes\n"
    "them to OUT (- for stdin/stdout). The stream does not record its length, so\n"
    "N is the entry's unpacked size. A stream that ends early reads as zero bits.\n"
    "Fails when the stream holds a bad code table.\n";

bool IsHelp(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }

const char* Shown(const char* path) { return std::strcmp(path, "-") ? path : "<stdin>"; }

bool ReadAll(const char* path, std::vector<uint8_t>* bytes) {
  FILE* f = std::strcmp(path, "-") ? std::fopen(path, "rb") : stdin;
  if (f == nullptr) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: cannot open: %s\n", path, std::strerror(errno));
    return false;
  }
  uint8_t buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + got);
  const bool failed = std::ferror(f) != 0;
  const int savedErrno = errno;
  if (f != stdin) std::fclose(f);
  if (failed) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: read error: %s\n", Shown(path), std::strerror(savedErrno));
    return false;
  }
  return true;
}

bool WriteAll(const char* path, const std::vector<uint8_t>& bytes) {
  const bool toStdout = !std::strcmp(path, "-");
  FILE* f = toStdout ? stdout : std::fopen(path, "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: cannot create: %s\n", path, std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (toStdout ? std::fflush(f) : std::fclose(f)) == 0 && ok;
  if (!ok) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: write error: %s\n", toStdout ? "<stdout>" : path,
                 std::strerror(errno));
  }
  return ok;
}

int DecodeCommand(int argc, char** argv) {
  const char* sizeText = nullptr;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    if (IsHelp(argv[i])) {
      std::fputs(kDecodeUsage, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--size")) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "mkdist lh5 decode: --size needs a number\n%s", kDecodeUsage);
        return 2;
      }
      sizeText = argv[++i];
    } else if (!std::strncmp(argv[i], "--size=", 7)) {
      sizeText = argv[i] + 7;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "mkdist lh5 decode: unknown option '%s'\n%s", argv[i], kDecodeUsage);
      return 2;
    } else {
      paths.push_back(argv[i]);
    }
  }
  if (sizeText == nullptr || paths.size() != 2) {
    std::fputs(kDecodeUsage, stderr);
    return 2;
  }
  char* end = nullptr;
  errno = 0;
  const unsigned long long size = std::strtoull(sizeText, &end, 10);
  if (*sizeText == '\0' || *sizeText == '-' || *end != '\0' || errno != 0 || size > UINT32_MAX) {
    std::fprintf(stderr, "mkdist lh5 decode: --size '%s' is not a byte count (0 to %u)\n", sizeText,
                 static_cast<unsigned>(UINT32_MAX));
    return 2;
  }

  std::vector<uint8_t> packed;
  if (!ReadAll(paths[0], &packed)) return 1;
  std::vector<uint8_t> unpacked(static_cast<size_t>(size));
  inst::LzhDecoder* decoder = nullptr;
  if (inst::CreateDecoder(&decoder) != inst::kLzhOk) {
    std::fprintf(stderr, "mkdist lh5 decode: out of memory\n");
    return 1;
  }
  inst::ByteRange input{packed.data(), packed.data() + packed.size(), 0};
  size_t done = 0;
  int result = inst::kLzhOk;
  while (done < unpacked.size() && result == inst::kLzhOk) {
    const size_t want = std::min<size_t>(unpacked.size() - done, inst::kLzhWindowSize);
    inst::ByteRange output{unpacked.data() + done, unpacked.data() + done + want, 0};
    result = inst::DecodeChunk(decoder, &input, &output);
    if (result == inst::kLzhOk) done += want;
  }
  inst::DestroyDecoder(&decoder);
  if (result != inst::kLzhOk) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: not -lh5- data: bad code table in the output window at byte %zu\n",
                 Shown(paths[0]), done);
    return 1;
  }
  return WriteAll(paths[1], unpacked) ? 0 : 1;
}

}  // namespace

int RunLh5(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (IsHelp(argv[1])) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (!std::strcmp(argv[1], "decode")) return DecodeCommand(argc - 1, argv + 1);
  if (!std::strcmp(argv[1], "encode")) return EncodeCommand(argc - 1, argv + 1);
  std::fprintf(stderr, "mkdist lh5: unknown action '%s'\n%s", argv[1], kUsage);
  return 2;
}

}  // namespace mkdist
