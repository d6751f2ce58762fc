// The table the stub runs on: a Win32 backend table (platform/platform.h) with
// the members that show the shell's own pages bound in. The platform layer
// knows no pages, so those members are null in its tables.
#pragma once

#include "platform/platform.h"

namespace inst {

// A copy of backend with the progress page (shell/progress.h) bound. One table
// for the process: a later call replaces the earlier one.
const Platform* WithProgressPage(const Platform& backend);

}  // namespace inst
