// The licence agreement as the page saves and prints it: byte for byte as
// the product's description holds it (the built-in product's comes from
// resources/license.txt, 7-bit ASCII lines ending in CR LF).
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

extern const char kPrinterDevice[];  // "LPT1"

// Creates or truncates path and writes the agreement's bytes unchanged (its
// CR LF line ends are not touched). False when the file cannot be created or
// not every byte was written.
bool SaveAgreement(const char* path, const char* text, size_t size);

// Sends the agreement's bytes unchanged and one form feed to the printer port.
bool PrintAgreement(const char* text, size_t size);

}  // namespace inst
