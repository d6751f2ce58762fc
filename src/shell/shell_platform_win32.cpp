#include "shell/shell_platform.h"

#include "shell/progress.h"

namespace inst {

namespace {
// Filled at start-up, not a function-local static: its thread-safe guard would
// pull the exception machinery into the stub, which has one thread.
Platform g_table;
}  // namespace

const Platform* WithProgressPage(const Platform& backend) {
  g_table = backend;
  g_table.ProgressBegin = OpenProgressPage;
  g_table.ProgressFile = ShowProgressItem;
  g_table.ProgressCount = SetProgressCount;
  g_table.ProgressBytes = SetProgressBytes;
  g_table.PumpMessages = PumpProgressPage;
  g_table.ProgressEnd = CloseProgressPage;
  return &g_table;
}

}  // namespace inst
