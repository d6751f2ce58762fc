// The licence agreement as the page saves and prints it. The text's one
// source is resources/license.txt (7-bit ASCII lines ending in CR LF); it is
// shown, saved and printed byte for byte as stored there. The stub carries it
// packed: its length (4 bytes, little-endian), then the text as an -lh5-
// stream, made at build time by tools/pack_agreement.
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

extern const char kPrinterDevice[];  // "LPT1"

constexpr size_t kPackedAgreementHeaderSize = 4;

// The packed form of text into out; its size, or 0 when it does not fit or
// cannot be made.
size_t PackAgreement(const uint8_t* text, size_t size, uint8_t* out, size_t capacity);

// The text of a packed agreement as a new heap block (free with std::free)
// of *size bytes and a terminating zero; null when the packed form is damaged
// or memory runs out.
char* UnpackAgreement(const uint8_t* packed, size_t packedSize, size_t* size);

// Creates or truncates path and writes the agreement's bytes unchanged (its
// CR LF line ends are not touched). False when the file cannot be created or
// not every byte was written.
bool SaveAgreement(const char* path, const char* text, size_t size);

// Sends the agreement's bytes unchanged and one form feed to the printer port.
bool PrintAgreement(const char* text, size_t size);

}  // namespace inst
