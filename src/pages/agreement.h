// The licence agreement as the page saves and prints it. The text is one
// resource of the stub (resources/license.txt): 7-bit ASCII lines ending in
// CR LF, shown, saved and printed byte for byte as stored.
#pragma once

#include <cstddef>

namespace inst {

extern const char kPrinterDevice[];  // "LPT1"

// Creates or truncates path and writes the agreement's bytes unchanged (its
// CR LF line ends are not touched). False when the file cannot be created or
// not every byte was written.
bool SaveAgreement(const char* path, const char* text, size_t size);

// Sends the agreement's bytes unchanged and one form feed to the printer port.
bool PrintAgreement(const char* text, size_t size);

}  // namespace inst
