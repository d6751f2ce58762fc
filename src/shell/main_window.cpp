#include "shell/main_window.h"

#include "core/text_or_end.h"
#include "text/text.h"

namespace inst {

UtcTime BreakDownUtc(uint32_t secondsSince1970) {
  UtcTime t{};
  uint32_t days = secondsSince1970 / 86400;
  uint32_t rest = secondsSince1970 % 86400;
  t.hour = int(rest / 3600);
  t.minute = int(rest % 3600 / 60);
  t.second = int(rest % 60);
  // Civil date from a day count, with years starting in March so that the
  // leap day is the last day of its year.
  // Every figure is positive and below 2^20, so 32 bits do (and need no
  // 64-bit division helper).
  uint32_t z = days + 719468;
  uint32_t era = z / 146097;
  uint32_t dayOfEra = z - era * 146097;
  uint32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  uint32_t monthIndex = (5 * dayOfYear + 2) / 153;  // 0 = March
  t.day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  t.month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  t.year = int(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
  return t;
}

char* MakeBanner(const DistributionHeader& header) {
  if (header.BuildTime == 0) return nullptr;
  UtcTime t = BreakDownUtc(header.BuildTime);
  return FormatText(512, "    Distribution: %s %s %s    Build: %.2d%.2d%.2d.%.2d%.2d%.2d    ", header.ProductName,
                    header.ProductVersion, header.ProductPlatform, t.year % 100, t.month, t.day, t.hour, t.minute,
                    t.second);
}

int FirstVisibleTile(int extent, int iconSize) {
  if (iconSize <= 0) return 0;
  // The origin as the background has always placed it (divisions truncate
  // toward zero); only its residue modulo the step matters for what shows.
  int origin = iconSize + (extent - 9 * iconSize * (extent / iconSize)) / 2;
  // Positive only for an extent smaller than one icon: then nothing shows.
  if (origin >= 0) return origin;
  int step = TileStep(iconSize);
  int first = origin % step;  // same grid, within (-step, step)
  while (first + iconSize <= 0) first += step;
  while (first - step + iconSize > 0) first -= step;
  return first;
}

bool IsAbsoluteProgramPath(const char* path) {
  char first = path[0];
  if (first == '\\' || first == '/') return true;
  bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  return letter && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

}  // namespace inst
