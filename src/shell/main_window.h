// The pure rules of start-up and of the background window: what the banner
// says, where the icon tiles stand, and which program paths are acceptable.
#pragma once

#include <cstdint>

#include "format/header.h"

namespace inst {

// A UTC time broken down from seconds since 1970-01-01.
struct UtcTime {
  int year;    // e.g. 2023
  int month;   // 1-12
  int day;     // 1-31
  int hour;    // 0-23
  int minute;  // 0-59
  int second;  // 0-59
};
UtcTime BreakDownUtc(uint32_t secondsSince1970);

// "    Distribution: NAME VERSION PLATFORM    Build: YYMMDD.hhmmss    " as a
// new heap text, or null when the header has no build time.
char* MakeBanner(const DistributionHeader& header);

// Icon tiles: one every three icon sizes, from an origin that lies far before
// the client area for any ordinary window size. The first position along an
// axis of `extent` pixels that shows (x + size > 0), and the step.
int FirstVisibleTile(int extent, int iconSize);
inline int TileStep(int iconSize) { return 3 * iconSize; }

// The installer must know its own full path: "\..." or "/..." (a network or
// rooted path), or a drive letter, ':' and a separator.
bool IsAbsoluteProgramPath(const char* path);

}  // namespace inst
