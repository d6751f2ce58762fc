// The product's part of start-up: its description read from the
// distribution, and its wizard.
#pragma once

#include <cstdint>

#include "engine/extract.h"
#include "format/product_form.h"
#include "platform/platform.h"

namespace inst {

// When the header says entry 0 is the product's description: reads it
// (through the payload reader, from *entriesStart), decodes it and makes it
// the product in use; *entriesStart then names the entry after it and
// g_install.Header.FileCount counts the entries after it, the ones the
// check and the extraction handle. A description that cannot be read,
// checked or decoded is a corrupted record. Without one the built-in
// product stays.
void LoadProductDescription(uint64_t* entriesStart);

// The extraction's switches as the product sets them.
ExtractOptions ExtractOptionsOf(const ProductDescription& product);

// The platform table the stub runs on: the Win32 backend with the registry
// and process members and the shell's progress and notice pages bound.
const Platform* StubPlatform();

// Runs the product's steps with the stub's pages bound; never returns.
[[noreturn]] void RunProductWizard();

}  // namespace inst
