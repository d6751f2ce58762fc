// What a stub's product brings to the common start-up: its platform table and
// its wizard. Each stub links one binding of these (sequence_win32.cpp for
// the sample SDK, demo_sequence_win32.cpp for the demo product), so a stub
// carries the pages and steps of its own sequence only.
#pragma once

#include "platform/platform.h"

namespace inst {

const Platform* ProductPlatform();

// Runs the product's sequence with its pages bound; never returns.
[[noreturn]] void RunProductWizard();

}  // namespace inst
