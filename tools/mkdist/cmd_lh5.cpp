// `mkdist lh5`: the raw -lh5- codec on files.
//
//   mkdist lh5 decode --size N IN OUT   decode N bytes from the stream in IN
//   mkdist lh5 encode IN OUT            encode IN into a stream (lh5_encode.cpp)
//
// IN and OUT may be "-" for stdin and stdout. Exit status: 0 done, 1 the input
// or output failed, 2 usage.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/crc16.h"
#include "format/lzh_decoder.h"
#include "commands.h"
#include "platform/platform.h"
#include "lh5_encode.h"
#include "work_file.h"

namespace mkdist {
namespace {

constexpr const char* kUsage =
    "usage: mkdist lh5 decode --size N [--crc C] IN OUT\n"
    "       mkdist lh5 encode IN OUT\n"
    "\n"
    "Runs the raw -lh5- codec: a bare bit stream with no archive header and no\n"
    "end marker, as packed entries of a distribution carry it. IN and OUT are\n"
    "files, or - for stdin and stdout.\n";

constexpr const char* kDecodeUsage =
    "usage: mkdist lh5 decode --size N [--crc C] IN OUT\n"
    "\n"
    "Decodes the first N bytes that the -lh5- stream in IN describes and writes\n"
    "them to OUT (- for stdin/stdout). The stream does not record its length, so\n"
    "N is the entry's unpacked size. With --crc, the CRC-16 (as an LHA header\n"
    "states it, e.g. 0x1A2B) that the N bytes must have. Fails when the stream\n"
    "holds a bad code table, when its codes run past its end, or on a wrong CRC.\n"
    "IN must be a regular file (or - for a pipe). Memory does not grow with N.\n"
    "OUT is written under a temporary name and replaced only on success; it may\n"
    "not be IN.\n";

bool IsHelp(const char* arg) { return !std::strcmp(arg, "--help") || !std::strcmp(arg, "-h"); }

const char* Shown(const char* path) { return std::strcmp(path, "-") ? path : "<stdin>"; }

// Opens a regular file for reading; anything else (a device, a pipe) could
// deliver bytes for ever and is refused. Null after a message on stderr.
FILE* OpenRegular(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: cannot open: %s\n", path, std::strerror(errno));
    if (fd >= 0) close(fd);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: not a regular file\n", path);
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE* f = fdopen(fd, "rb");
  if (f == nullptr) close(fd);
  return f;
}

// Streams the decoding: the packed bytes pass through a fixed input buffer
// and the output through a fixed output buffer, so memory does not grow with
// the sizes. Before each window the input buffer holds at least kLookAhead
// bytes while the file has them; a window whose codes need more than that is
// refused as damage (no -lh5- encoder writes such a stream).
constexpr size_t kInputSize = 256 * 1024;
constexpr size_t kLookAhead = 128 * 1024;
constexpr size_t kOutputSize = 128 * 1024;  // whole windows

int DecodeCommand(int argc, char** argv) {
  const char* sizeText = nullptr;
  const char* crcText = nullptr;
  std::vector<const char*> paths;
  for (int i = 1; i < argc; ++i) {
    if (IsHelp(argv[i])) {
      std::fputs(kDecodeUsage, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--size") || !std::strcmp(argv[i], "--crc")) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "mkdist lh5 decode: %s needs a number\n%s", argv[i], kDecodeUsage);
        return 2;
      }
      (argv[i][2] == 's' ? sizeText : crcText) = argv[i + 1];
      ++i;
    } else if (!std::strncmp(argv[i], "--size=", 7)) {
      sizeText = argv[i] + 7;
    } else if (!std::strncmp(argv[i], "--crc=", 6)) {
      crcText = argv[i] + 6;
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
  long expectedCrc = -1;
  if (crcText != nullptr) {
    errno = 0;
    const unsigned long value = std::strtoul(crcText, &end, 0);
    if (*crcText == '\0' || *crcText == '-' || *end != '\0' || errno != 0 || value > 0xFFFF) {
      std::fprintf(stderr, "mkdist lh5 decode: --crc '%s' is not a CRC-16 (0 to 0xFFFF)\n", crcText);
      return 2;
    }
    expectedCrc = static_cast<long>(value);
  }

  const bool fromStdin = !std::strcmp(paths[0], "-");
  FILE* in = fromStdin ? stdin : OpenRegular(paths[0]);
  if (in == nullptr) return 1;
  const bool toStdout = !std::strcmp(paths[1], "-");
  // The output is written under a temporary name and renamed into place only
  // once it is whole and checked: a failure leaves OUT as it was. A device or
  // a pipe named as OUT is written directly (it cannot be replaced).
  struct stat inInfo, outInfo;
  const bool outExists = !toStdout && stat(paths[1], &outInfo) == 0;
  if (outExists && !fromStdin && fstat(fileno(in), &inInfo) == 0 && inInfo.st_dev == outInfo.st_dev &&
      inInfo.st_ino == outInfo.st_ino) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: is the input file\n", paths[1]);
    std::fclose(in);
    return 1;
  }
  const bool direct = toStdout || (outExists && !S_ISREG(outInfo.st_mode));
  std::string workPath;
  FILE* out = nullptr;
  if (toStdout) {
    out = stdout;
  } else if (direct) {
    out = std::fopen(paths[1], "wb");
  } else {
    const int fd = CreateWorkFile(paths[1], &workPath);
    out = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (out == nullptr && fd >= 0) {
      close(fd);
      DropWorkFile(workPath);
    }
  }
  if (out == nullptr) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: cannot create: %s\n", paths[1], std::strerror(errno));
    if (!fromStdin) std::fclose(in);
    return 1;
  }
  // Every return below has closed out; a failure drops the temporary file.
  auto failed = [&]() {
    if (!workPath.empty()) DropWorkFile(workPath);
    return 1;
  };

  std::vector<uint8_t> input(kInputSize), output(kOutputSize);
  uint8_t* crcTable = inst::MakeCrc16Table();
  inst::LzhDecoder* decoder = nullptr;
  if (crcTable == nullptr || inst::CreateDecoder(&decoder) != inst::kLzhOk) {
    std::fprintf(stderr, "mkdist lh5 decode: out of memory\n");
    if (!toStdout) std::fclose(out);
    return failed();
  }
  size_t at = 0, filled = 0, produced = 0;
  bool inputEnded = false;
  bool readFailed = false;
  bool writeFailed = false;
  uint16_t crc = 0;
  uint64_t remaining = size;
  uint64_t done = 0;
  int result = inst::kLzhOk;
  while (remaining > 0 && result == inst::kLzhOk && !writeFailed) {
    if (filled - at < kLookAhead && !inputEnded) {
      std::memmove(input.data(), input.data() + at, filled - at);
      filled -= at;
      at = 0;
      while (filled < kInputSize && !inputEnded) {
        const size_t got = std::fread(input.data() + filled, 1, kInputSize - filled, in);
        filled += got;
        if (got == 0) {
          inputEnded = true;
          readFailed = std::ferror(in) != 0;
        }
      }
    }
    const size_t window = remaining < static_cast<uint64_t>(inst::kLzhWindowSize) ? static_cast<size_t>(remaining)
                                                                                  : inst::kLzhWindowSize;
    inst::ByteRange inRange{input.data() + at, input.data() + filled, 0};
    inst::ByteRange outRange{output.data() + produced, output.data() + produced + window, 0};
    result = inst::DecodeChunk(decoder, &inRange, &outRange);
    at = static_cast<size_t>(inRange.next - input.data());
    if (result == inst::kLzhOk && decoder->fillBits > 0 && !inputEnded) result = inst::kLzhPastEnd;
    if (result != inst::kLzhOk) break;
    if (expectedCrc >= 0) crc = inst::Crc16Update(crcTable, crc, output.data() + produced, window);
    produced += window;
    remaining -= window;
    done += window;
    if (produced == kOutputSize || remaining == 0) {
      writeFailed = std::fwrite(output.data(), 1, produced, out) != produced;
      produced = 0;
    }
  }
  inst::DestroyDecoder(&decoder);
  std::free(crcTable);
  if (!fromStdin) std::fclose(in);
  const int savedErrno = errno;
  const bool closed = toStdout ? std::fflush(out) == 0 : std::fclose(out) == 0;
  if (readFailed) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: read error\n", Shown(paths[0]));
    return failed();
  }
  if (result != inst::kLzhOk) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: not -lh5- data: %s in the output window at byte %llu\n",
                 Shown(paths[0]),
                 result == inst::kLzhPastEnd ? "codes run past the end of the stream" : "bad code table",
                 static_cast<unsigned long long>(done));
    return failed();
  }
  if (writeFailed || !closed) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: write error: %s\n", toStdout ? "<stdout>" : paths[1],
                 std::strerror(writeFailed ? savedErrno : errno));
    return failed();
  }
  // The CRC as an LHA header states it: CRC-16/ARC; Crc16Update keeps it swapped.
  const unsigned actual = static_cast<unsigned>(((crc & 0xFF) << 8) | (crc >> 8));
  if (expectedCrc >= 0 && actual != static_cast<unsigned>(expectedCrc)) {
    std::fprintf(stderr, "mkdist lh5 decode: %s: CRC-16 of the output is 0x%04X, not 0x%04lX\n", Shown(paths[0]),
                 actual, expectedCrc);
    return failed();
  }
  if (!workPath.empty()) {
    if (std::rename(workPath.c_str(), paths[1]) != 0) {
      std::fprintf(stderr, "mkdist lh5 decode: %s: cannot replace: %s\n", paths[1], std::strerror(errno));
      return failed();
    }
    UntrackWorkFile(workPath);
  }
  return 0;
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
