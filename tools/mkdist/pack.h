// The builder's use of the -lh5- encoder.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/lzh_decoder.h"

namespace mkdist {

// Packs input into out (capacity bytes) with the encoder record `encoder`,
// whose work block is made on first use and kept for the next call. Returns
// the packed length, or 0 when the stream does not fit in capacity bytes
// (then it is no gain: store the input). Fails (ToolError) when the encoder
// cannot run.
size_t PackLh5(inst::LzhDecoder* encoder, const uint8_t* input, size_t length, uint8_t* out, size_t capacity);

}  // namespace mkdist
