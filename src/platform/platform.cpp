#include "platform/platform.h"

#include <cstdlib>

namespace inst {

namespace {
const Platform* g_platform = nullptr;
}

const Platform& Sys() { return *g_platform; }

void SetPlatform(const Platform* platform) { g_platform = platform; }

void EndProcess(int exitCode) {
  g_platform->EndProcess(exitCode);
  std::abort();  // a backend's EndProcess that returns is a defect
}

}  // namespace inst
