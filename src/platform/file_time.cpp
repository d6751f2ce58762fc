#include "platform/file_time.h"

namespace inst {

namespace {

constexpr uint32_t kUnitsPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kEpochGap = 11644473600;

// units / kUnitsPerSecond without the 64-bit division helper (which brings
// its unwind tables into the 32-bit stub): a shift by 7, then 78125
// (10^7 / 2^7) into 15-bit digits, so that every partial dividend stays
// below 2^32.
uint64_t WholeSeconds(uint64_t units) {
  static_assert(kUnitsPerSecond == 78125 << 7);
  const uint64_t rest = units >> 7;
  uint64_t quotient = 0;
  uint32_t remainder = 0;
  for (int shift = 45; shift >= 0; shift -= 15) {
    const uint32_t part = remainder << 15 | static_cast<uint32_t>(rest >> shift & 0x7FFF);
    quotient = quotient << 15 | part / 78125;
    remainder = part % 78125;
  }
  return quotient;
}

}  // namespace

uint64_t FileTimeOfSeconds(int64_t seconds) { return static_cast<uint64_t>(seconds + kEpochGap) * kUnitsPerSecond; }

int64_t SecondsOfFileTime(uint64_t fileTime) { return static_cast<int64_t>(WholeSeconds(fileTime)) - kEpochGap; }

}  // namespace inst
