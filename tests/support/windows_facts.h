// WindowsFacts for a release a test pretends to run on.
#pragma once

#include <cstdint>

#include "winsvc/windows_version.h"

inline inst::WindowsFacts Facts(uint32_t platform, uint32_t major, uint32_t minor, uint32_t build,
                                uint16_t processor, uint32_t recordSize = 148) {
  inst::WindowsFacts facts{};
  facts.versionRecordSize = recordSize;
  facts.platformId = platform;
  facts.majorVersion = major;
  facts.minorVersion = minor;
  facts.buildNumber = build;
  facts.processorArchitecture = processor;
  return facts;
}
