// The form of a description already in the decoded record: what the stub's
// built-in product is made from at build time, and a check that the decoder
// reads back every field the record holds.
#pragma once

#include <cstdint>
#include <vector>

#include "format/product_form.h"

namespace mkdist {

// Every field of d in the form inst::DecodeProductForm reads; an absent text
// stays absent, an empty one is written.
std::vector<uint8_t> EncodeProductForm(const inst::ProductDescription& d);

}  // namespace mkdist
