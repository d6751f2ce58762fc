// The product description as list shows it and verify checks it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "name_rules.h"

namespace mkdist {

// What is wrong with a description form read from an installer: what the
// installer's decoder refuses (a sequence it cannot run included), and texts
// with bytes that are no character in codePage. Empty when it is sound.
std::vector<std::string> ProductFormFaults(const std::vector<uint8_t>& form, const CodePage& codePage);

// Prints the decoded description, one setting a line, texts in UTF-8.
void PrintProductForm(const std::vector<uint8_t>& form, const CodePage& codePage);

}  // namespace mkdist
