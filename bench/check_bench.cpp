// The cost of checking a whole distribution before the first page: the
// installer's own check (CheckDistributionWhole, POSIX backend) against a
// plain read of the same file with the same buffer size, each timed on its
// own, best of three. Prints both times and their ratio; asserts nothing.
//
//   check_bench INSTALLER
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "format/header.h"
#include "engine/payload_check.h"
#include "engine/payload_reader.h"
#include "core/install_state.h"
#include "platform/platform.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double TimeCheck(const char* path) {
  inst::g_install.ProgramFile = inst::Sys().OpenRead(path);
  if (inst::g_install.ProgramFile == nullptr) std::exit(2);
  const auto start = std::chrono::steady_clock::now();
  const uint64_t payload = inst::LocateDistribution(inst::g_install.ProgramFile, &inst::g_install.Header);
  inst::CheckDistributionWhole(payload);
  const double seconds = Seconds(start);
  inst::Sys().Close(inst::g_install.ProgramFile);
  return seconds;
}

double TimeRead(const char* path) {
  std::vector<unsigned char> buffer(64 * 1024);
  inst::PlatformFile* file = inst::Sys().OpenRead(path);
  if (file == nullptr) std::exit(2);
  const auto start = std::chrono::steady_clock::now();
  unsigned long long total = 0;
  while (size_t got = inst::Sys().Read(file, buffer.data(), buffer.size())) total += got;
  const double seconds = Seconds(start);
  inst::Sys().Close(file);
  std::printf("read %llu bytes\n", total);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: check_bench INSTALLER\n");
    return 2;
  }
  inst::SetPlatform(inst::PosixPlatform());
  double check = 1e9, read = 1e9;
  for (int run = 0; run < 3; ++run) {
    const double r = TimeRead(argv[1]);
    const double c = TimeCheck(argv[1]);
    if (r < read) read = r;
    if (c < check) check = c;
  }
  std::printf("plain read %.3f s, check %.3f s, ratio %.2f\n", read, check, check / read);
  return 0;
}
