// mklzh: writes an LHA archive whose members are packed with our -lh5-
// encoder, for checking our streams with other LHA tools and for measuring
// the encoder on a tree of files.
//
//   mklzh [--best | --reference] [--stats] OUT.lzh INPUT...
//
// An INPUT file is stored under its own name; a folder adds every regular
// file below it, named relative to that folder, in sorted order. --stats
// prints the original and packed byte totals, the ratio and the encoder's
// throughput (time spent in the encoder alone).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/lha_archive.h"

namespace fs = std::filesystem;

namespace {

// The exit code is 0 for a help request on stdout and 2 for misuse on stderr.
int Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: mklzh [--best | --reference] [--stats] OUT.lzh INPUT...\n"
               "  Packs each INPUT file (or every file below an INPUT folder) with -lh5-\n"
               "  into the LHA archive OUT.lzh.\n"
               "  --best   slower, smaller packing\n"
               "  --reference  the plain scheme of the format's first encoders (yardstick)\n"
               "  --stats  print totals, ratio and encoder throughput\n");
  return to == stdout ? 0 : 2;
}

// Reads the whole file. An open failure is reported with the errno text; a failed read is reported
// without it.
bool ReadFile(const fs::path& path, std::vector<uint8_t>* data, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path.string() + ": cannot open: " + std::strerror(errno);
    return false;
  }
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *error = path.string() + ": read failed";
    return false;
  }
  return true;
}

// file_time_type's clock need not be the system clock, so the time is shifted by the gap between
// the two clocks' current times. Errors and times before the epoch give 0, and the seconds are cut
// to 32 bits.
uint32_t UnixTime(const fs::path& path) {
  std::error_code ec;
  auto t = fs::last_write_time(path, ec);
  if (ec) return 0;
  auto sys = std::chrono::time_point_cast<std::chrono::seconds>(
      t - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
  long long s = sys.time_since_epoch().count();
  return s < 0 ? 0 : static_cast<uint32_t>(s);
}

bool AddMember(const fs::path& file, const std::string& name, std::vector<lha::Member>* members,
               std::string* error) {
  lha::Member m;
  m.name = name;
  m.mtime = UnixTime(file);
  if (!ReadFile(file, &m.data, error)) return false;
  members->push_back(std::move(m));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  inst::SetPlatform(inst::PosixPlatform());
  inst::LzhEncodeMode mode = inst::LzhEncodeMode::kDefault;
  bool stats = false;
  std::vector<std::string> args;
  // Options may appear anywhere among the paths. Only arguments starting with "--" are checked as
  // options, besides -h, so any other argument beginning with "-" is taken as a path.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") return Usage(stdout);
    if (a == "--best") {
      mode = inst::LzhEncodeMode::kBest;
    } else if (a == "--reference") {
      mode = inst::LzhEncodeMode::kReference;
    } else if (a == "--stats") {
      stats = true;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      std::fprintf(stderr, "mklzh: unknown option %s\n", a.c_str());
      return 2;
    } else {
      args.push_back(a);
    }
  }
  // The first positional argument is the archive; at least one input must follow.
  if (args.size() < 2) return Usage(stderr);
  std::vector<lha::Member> members;
  std::string error;
  for (size_t i = 1; i < args.size(); ++i) {
    fs::path input = args[i];
    std::error_code ec;
    if (fs::is_directory(input, ec)) {
      std::vector<fs::path> files;
      // Listing stops at the first error, which fails the whole run with exit code 1.
      for (auto it = fs::recursive_directory_iterator(input, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec)) {
        if (it->is_regular_file()) files.push_back(it->path());
      }
      if (ec) {
        std::fprintf(stderr, "mklzh: %s: cannot list: %s\n", input.string().c_str(), ec.message().c_str());
        return 1;
      }
      // Sorting fixes member order whatever order the folder listing returns.
      std::sort(files.begin(), files.end());
      for (const fs::path& f : files) {
        // generic_string gives forward slashes, so names look the same on every host.
        if (!AddMember(f, fs::relative(f, input).generic_string(), &members, &error)) {
          std::fprintf(stderr, "mklzh: %s\n", error.c_str());
          return 1;
        }
      }
    } else if (!AddMember(input, input.filename().string(), &members, &error)) {
      std::fprintf(stderr, "mklzh: %s\n", error.c_str());
      return 1;
    }
  }
  lha::Totals totals;
  if (!lha::WriteArchive(args[0], members, mode, &error, &totals)) {
    std::fprintf(stderr, "mklzh: %s\n", error.c_str());
    return 1;
  }
  if (stats) {
    // The ratio is packed over original bytes, and 0 when nothing was read. Throughput is in
    // millions of bytes per second.
    double ratio = totals.originalBytes ? static_cast<double>(totals.packedBytes) / totals.originalBytes : 0;
    double mbps = totals.encodeSeconds > 0 ? totals.originalBytes / 1e6 / totals.encodeSeconds : 0;
    std::printf("files %zu original %llu packed %llu ratio %.4f encode %.3f s %.1f MB/s\n", members.size(),
                static_cast<unsigned long long>(totals.originalBytes),
                static_cast<unsigned long long>(totals.packedBytes), ratio, totals.encodeSeconds, mbps);
  }
  return 0;
}
