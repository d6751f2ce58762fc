#pragma once

#include <cstdint>

namespace inst {

// FILETIME (100 ns units since 1601-01-01 UTC) of a time in seconds since
// 1970-01-01 UTC, and back (whole seconds, rounded down).
uint64_t FileTimeOfSeconds(int64_t seconds);
int64_t SecondsOfFileTime(uint64_t fileTime);

}  // namespace inst
