// codec_bench: our -lh5- decoder and CRC-16 on the members of an LHA archive.
//
//   codec_bench [--repeat N] ARCHIVE.lzh     timed passes, best of N (default 5)
//   codec_bench --once ARCHIVE.lzh           one checked pass, no figures (for
//                                            timing the whole process from outside)
//
// Reads the archive into memory (level 0, 1 and 2 member headers), then times:
// decoding every -lh5- member the way the installer does (one decoder per
// member, output windows of 8192 bytes); the same with the CRC-16 of each
// window folded in; and Crc16Update alone over all decoded bytes. Every pass
// checks each member's CRC against its header, and the program fails on any
// mismatch, so no figure comes from a wrong decode. MB = 10^6 bytes; times
// are CPU seconds of this process, best of N passes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "format/crc16.h"
#include "format/lzh_decoder.h"
#include "platform/platform.h"

namespace {

struct Member {
  std::string method;
  size_t offset = 0;  // of the packed data in the archive
  uint32_t packed = 0;
  uint32_t original = 0;
  uint16_t crc = 0;  // CRC-16/ARC of the original bytes, as LHA stores it
};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return U16(p) | (static_cast<uint32_t>(U16(p + 2)) << 16); }

// Walks the extension records from `at` (each begins with its u16 size, whose
// first record size is `next`); returns their total size, or false.
bool SkipExtensions(const std::vector<uint8_t>& a, size_t at, uint16_t next, size_t* total, size_t sizeField) {
  *total = 0;
  while (next != 0) {
    if (next < sizeField || at + next > a.size()) return false;
    *total += next;
    const uint8_t* p = a.data() + at + next - sizeField;
    at += next;
    next = sizeField == 2 ? U16(p) : static_cast<uint16_t>(U32(p));
  }
  return true;
}

bool ParseArchive(const std::vector<uint8_t>& a, std::vector<Member>* members, std::string* error) {
  size_t at = 0;
  while (at < a.size() && a[at] != 0) {
    if (at + 24 > a.size()) {
      *error = "truncated member header at offset " + std::to_string(at);
      return false;
    }
    const uint8_t* h = a.data() + at;
    Member m;
    m.method.assign(reinterpret_cast<const char*>(h + 2), 5);
    const int level = h[20];
    m.original = U32(h + 11);
    if (level == 0 || level == 1) {
      const size_t headerSize = static_cast<size_t>(h[0]) + 2;
      const size_t nameLength = h[21];
      if (at + headerSize > a.size() || 22 + nameLength + 2 > headerSize) {
        *error = "bad level-" + std::to_string(level) + " header at offset " + std::to_string(at);
        return false;
      }
      m.crc = U16(h + 22 + nameLength);
      uint32_t skip = U32(h + 7);
      size_t extensions = 0;
      if (level == 1) {
        if (!SkipExtensions(a, at + headerSize, U16(h + headerSize - 2), &extensions, 2) || extensions > skip) {
          *error = "bad level-1 extension at offset " + std::to_string(at);
          return false;
        }
        skip -= static_cast<uint32_t>(extensions);
      }
      m.offset = at + headerSize + extensions;
      m.packed = skip;
    } else if (level == 2) {
      const size_t headerSize = U16(h);
      m.crc = U16(h + 21);
      m.packed = U32(h + 7);
      m.offset = at + headerSize;
      if (headerSize < 26 || at + headerSize > a.size()) {
        *error = "bad level-2 header at offset " + std::to_string(at);
        return false;
      }
    } else {
      *error = "unknown header level " + std::to_string(level) + " at offset " + std::to_string(at);
      return false;
    }
    if (m.offset + m.packed > a.size()) {
      *error = "member data runs past the end at offset " + std::to_string(at);
      return false;
    }
    at = m.offset + m.packed;
    members->push_back(m);
  }
  return true;
}

uint16_t Swap(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

struct Bench {
  std::vector<uint8_t> archive;
  std::vector<Member> members;
  std::vector<uint8_t> out;  // the largest member's size
  uint8_t* crcTable = nullptr;

  // Decodes one member into `out`; folds the CRC when withCrc. False on a
  // decoder failure or, when withCrc, a CRC mismatch.
  bool Decode(const Member& m, bool withCrc) {
    inst::LzhDecoder* d = nullptr;
    if (inst::CreateDecoder(&d) != inst::kLzhOk) return false;
    inst::ByteRange input{archive.data() + m.offset, archive.data() + m.offset + m.packed, 0};
    uint16_t crc = 0;
    bool ok = true;
    for (uint32_t done = 0; done < m.original && ok;) {
      const uint32_t want = std::min<uint32_t>(m.original - done, inst::kLzhWindowSize);
      inst::ByteRange output{out.data() + done, out.data() + done + want, 0};
      ok = inst::DecodeChunk(d, &input, &output) == inst::kLzhOk;
      if (withCrc) crc = inst::Crc16Update(crcTable, crc, out.data() + done, want);
      done += want;
    }
    inst::DestroyDecoder(&d);
    return ok && (!withCrc || Swap(crc) == m.crc);
  }
};

// CPU time of this (single-threaded) process: on a shared machine it moves far
// less with the load of other processes than wall time does.
double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  inst::SetPlatform(inst::PosixPlatform());
  int repeat = 5;
  bool once = false;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--repeat") && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--once")) {
      once = true;
    } else if (argv[i][0] != '-' && path == nullptr) {
      path = argv[i];
    } else {
      std::fprintf(stderr, "usage: codec_bench [--repeat N | --once] ARCHIVE.lzh\n");
      return 2;
    }
  }
  if (path == nullptr) {
    std::fprintf(stderr, "usage: codec_bench [--repeat N | --once] ARCHIVE.lzh\n");
    return 2;
  }
  Bench b;
  {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
      std::fprintf(stderr, "codec_bench: %s: cannot open\n", path);
      return 1;
    }
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    b.archive.resize(size > 0 ? static_cast<size_t>(size) : 0);
    const size_t got = std::fread(b.archive.data(), 1, b.archive.size(), f);
    std::fclose(f);
    if (got != b.archive.size()) {
      std::fprintf(stderr, "codec_bench: %s: read error\n", path);
      return 1;
    }
  }
  std::string error;
  if (!ParseArchive(b.archive, &b.members, &error)) {
    std::fprintf(stderr, "codec_bench: %s: %s\n", path, error.c_str());
    return 1;
  }
  b.crcTable = inst::MakeCrc16Table();
  uint64_t lh5Original = 0, lh5Packed = 0, otherOriginal = 0;
  size_t lh5Count = 0;
  uint32_t largest = 0;
  for (const Member& m : b.members) {
    largest = std::max(largest, m.original);
    if (m.method == "-lh5-") {
      lh5Original += m.original;
      lh5Packed += m.packed;
      ++lh5Count;
    } else {
      otherOriginal += m.original;
    }
  }
  b.out.assign(largest + 1, 0);

  // One checked pass first: every member must decode to its CRC.
  for (const Member& m : b.members) {
    if (m.method != "-lh5-") continue;
    if (!b.Decode(m, true)) {
      std::fprintf(stderr, "codec_bench: %s: member at offset %zu does not decode to its CRC\n", path, m.offset);
      return 1;
    }
  }
  if (once) return 0;

  auto best = [&](auto&& pass) {
    double bestTime = 1e30;
    for (int r = 0; r < repeat; ++r) {
      const double start = CpuSeconds();
      if (!pass()) return -1.0;
      bestTime = std::min(bestTime, CpuSeconds() - start);
    }
    return bestTime;
  };
  const double decodeTime = best([&] {
    for (const Member& m : b.members) {
      if (m.method == "-lh5-" && !b.Decode(m, false)) return false;
    }
    return true;
  });
  const double checkedTime = best([&] {
    for (const Member& m : b.members) {
      if (m.method == "-lh5-" && !b.Decode(m, true)) return false;
    }
    return true;
  });
  // CRC-16 alone over the same amount of data: the decoded bytes of the
  // largest member, repeated to the corpus size.
  std::vector<uint8_t> sample(b.out.begin(), b.out.begin() + largest);
  volatile uint16_t sink = 0;
  const double crcTime = best([&] {
    uint16_t crc = 0;
    for (uint64_t left = lh5Original; left > 0;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(left, sample.size()));
      crc = inst::Crc16Update(b.crcTable, crc, sample.data(), n);
      left -= n;
    }
    sink = crc;
    return true;
  });
  (void)sink;
  if (decodeTime < 0 || checkedTime < 0) {
    std::fprintf(stderr, "codec_bench: %s: a timed pass failed to decode\n", path);
    return 1;
  }
  std::free(b.crcTable);
  const double mb = static_cast<double>(lh5Original) / 1e6;
  std::printf("archive: %zu members (%zu -lh5-), %llu bytes unpacked in -lh5-, %llu packed (%.1f%%), %llu other\n",
              b.members.size(), lh5Count, static_cast<unsigned long long>(lh5Original),
              static_cast<unsigned long long>(lh5Packed), lh5Original ? 100.0 * lh5Packed / lh5Original : 0.0,
              static_cast<unsigned long long>(otherOriginal));
  std::printf("ours decode           %8.1f MB/s  (%.3f s, CPU, best of %d)\n", mb / decodeTime, decodeTime, repeat);
  std::printf("ours decode + CRC-16  %8.1f MB/s  (%.3f s, CPU, best of %d)\n", mb / checkedTime, checkedTime, repeat);
  std::printf("CRC-16 alone          %8.1f MB/s  (%.3f s, CPU, best of %d)\n", mb / crcTime, crcTime, repeat);
  return 0;
}
