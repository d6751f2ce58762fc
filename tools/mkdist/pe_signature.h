// The Authenticode signature of a signed installer: a certificate table that
// signing tools append after everything else in the file and that the PE's
// security directory names by file offset and size.
#pragma once

#include <cstdint>
#include <string>

namespace mkdist {

// True when the bytes of path from dataEnd to its end are exactly the
// certificate table that its security directory names: the table starts at
// dataEnd or after at most 7 zero bytes (the table is 8-byte aligned) and
// ends where the file ends. False for anything else, and for a file that is
// no PE image.
bool IsOnlySignatureAfter(const std::string& path, uint64_t dataEnd);

}  // namespace mkdist
