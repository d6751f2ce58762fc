// `mkdist lh5 encode [--best] IN OUT`: packs IN into a raw -lh5- stream at
// OUT (no header, no length: whoever stores it records IN's length). "-"
// stands for standard input or output.
#include "lh5_encode.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "format/lzh_decoder.h"
#include "format/lzh_encoder.h"
#include "platform/platform.h"
#include "work_file.h"

namespace mkdist {
namespace {

constexpr const char* kUsage =
    "usage: mkdist lh5 encode [--best] IN OUT\n"
    "  Packs IN into a raw -lh5- stream written to OUT (\"-\": standard input/output).\n"
    "  The stream carries no length: record IN's size beside it. IN is read and packed\n"
    "  in pieces, so memory stays the same whatever its size (a few MB; about 23 MB\n"
    "  with --best).\n"
    "  --best  slower, smaller packing (priced optimal parsing)\n";

int Fail(const std::string& what, const std::string& fault) {
  std::fprintf(stderr, "mkdist lh5 encode: %s: %s\n", what.c_str(), fault.c_str());
  return 1;
}

// Where the packed stream goes: the output file, written as the encoder
// hands it over.
struct OutputSink {
  std::FILE* file;
  int error = 0;

  static bool Write(void* context, const uint8_t* bytes, size_t length) {
    OutputSink* self = static_cast<OutputSink*>(context);
    if (std::fwrite(bytes, 1, length, self->file) == length) return true;
    self->error = errno;
    return false;
  }
};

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

  // The input is read and packed in pieces, so memory stays the same
  // whatever its size. The output is created only once the input opens, under
  // a temporary name renamed into place on success: a failure leaves OUT as it
  // was rather than a truncated stream. A device or a pipe named as the output
  // is written directly.
  std::FILE* in = inName == "-" ? stdin : std::fopen(inName.c_str(), "rb");
  if (in == nullptr) return Fail(inName, std::string("cannot open: ") + std::strerror(errno));
  // Opening the output empties it, so it must not be the input.
  struct stat inInfo, existing;
  if (in != stdin && outName != "-" && fstat(fileno(in), &inInfo) == 0 && stat(outName.c_str(), &existing) == 0 &&
      inInfo.st_dev == existing.st_dev && inInfo.st_ino == existing.st_ino) {
    std::fclose(in);
    return Fail(outName, "is the input file");
  }
  const bool direct = outName == "-" || (stat(outName.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode));
  std::string workPath;
  std::FILE* out = nullptr;
  if (outName == "-") {
    out = stdout;
  } else if (direct) {
    out = std::fopen(outName.c_str(), "wb");
  } else {
    const int fd = CreateWorkFile(outName, &workPath);
    out = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (out == nullptr && fd >= 0) {
      close(fd);
      DropWorkFile(workPath);
    }
  }
  if (out == nullptr) {
    const int error = errno;
    if (in != stdin) std::fclose(in);
    return Fail(outName, std::string("cannot create: ") + std::strerror(error));
  }
  auto finish = [&](int status) {
    if (in != stdin) std::fclose(in);
    if (out != stdout) {
      if (std::fclose(out) != 0 && status == 0) status = Fail(outName, std::string("write failed: ") + std::strerror(errno));
      if (!workPath.empty()) {
        if (status == 0 && std::rename(workPath.c_str(), outName.c_str()) != 0) {
          status = Fail(outName, std::string("cannot replace: ") + std::strerror(errno));
        }
        if (status == 0) {
          UntrackWorkFile(workPath);
        } else {
          DropWorkFile(workPath);
        }
      }
    } else if (std::fflush(out) != 0 && status == 0) {
      status = Fail(outName, std::string("write failed: ") + std::strerror(errno));
    }
    return status;
  };

  inst::LzhDecoder* record = nullptr;
  if (inst::CreateDecoder(&record) != inst::kLzhOk) return finish(Fail(inName, "out of memory"));
  OutputSink sink{out};
  int32_t result = inst::BeginEncode(record, inst::LzhSink{&sink, &OutputSink::Write}, mode);
  std::vector<uint8_t> piece(1 << 20);
  bool readFailed = false;
  while (result == 1) {
    const size_t n = std::fread(piece.data(), 1, piece.size(), in);
    if (n == 0) {
      readFailed = std::ferror(in) != 0;
      break;
    }
    result = inst::EncodeMore(record, piece.data(), n);
  }
  if (result == 1 && !readFailed) result = inst::FinishEncode(record);
  inst::DestroyDecoder(&record);
  if (readFailed) return finish(Fail(inName, "read failed"));
  if (result == inst::kLzhEncodeTooLarge) return finish(Fail(inName, "too large for a -lh5- entry (4 GiB or more)"));
  if (result == inst::kLzhEncodeSinkRefused) {
    return finish(Fail(outName, std::string("write failed: ") + std::strerror(sink.error)));
  }
  if (result != 1) return finish(Fail(inName, "encoder failed (" + std::to_string(result) + ")"));
  return finish(0);
}

}  // namespace mkdist
