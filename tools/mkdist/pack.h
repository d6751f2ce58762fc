// The tool's use of the -lh5- encoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mkdist {

// Packs input into *out when the packed stream is shorter than limit bytes;
// returns false (and leaves *out unspecified) when it is not.
bool PackLh5(const uint8_t* input, size_t length, size_t limit, std::vector<uint8_t>* out);

}  // namespace mkdist
