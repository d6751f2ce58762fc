/*
 * Walks the PE headers at fixed offsets to the security directory entry. It then checks that the
 * bytes from dataEnd are only zero padding followed by the table that entry names, ending exactly
 * at the end of the file. Every read is a seek plus an exact read, and any failed read makes the
 * answer false.
 */
#include "pe_signature.h"

#include <cstdio>
#include <memory>

namespace mkdist {

namespace {

constexpr uint32_t kNewHeaderPointer = 0x3C;  // IMAGE_DOS_HEADER.e_lfanew
constexpr uint32_t kFileHeaderSize = 20;      // IMAGE_FILE_HEADER after "PE\0\0"
constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;
constexpr uint32_t kSecurityDirectory = 4;    // IMAGE_DIRECTORY_ENTRY_SECURITY

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool ReadAt(std::FILE* file, uint64_t offset, void* out, size_t size) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 && std::fread(out, 1, size, file) == size;
}

// Reads little-endian; the top byte is widened first so that a value of 0x80 or more does not
// shift into int's sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

bool IsOnlySignatureAfter(const std::string& path, uint64_t dataEnd) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;
  uint8_t word[4];
  if (!ReadAt(file.get(), kNewHeaderPointer, word, 4)) return false;
  const uint32_t pe = U32(word);
  uint8_t signature[4];
  if (!ReadAt(file.get(), pe, signature, 4) || signature[0] != 'P' || signature[1] != 'E' || signature[2] != 0 ||
      signature[3] != 0) {
    return false;
  }
  const uint64_t optional = uint64_t{pe} + 4 + kFileHeaderSize;
  uint8_t magic[2];
  if (!ReadAt(file.get(), optional, magic, 2)) return false;
  const uint16_t kind = static_cast<uint16_t>(magic[0] | magic[1] << 8);
  if (kind != kMagicPe32 && kind != kMagicPe32Plus) return false;
  // The data directories sit 96 bytes into a PE32 optional header and 112 bytes into a PE32+ one,
  // whose earlier fields are wider.
  const uint64_t directories = optional + (kind == kMagicPe32 ? 96 : 112);
  uint8_t entry[8];
  if (!ReadAt(file.get(), directories + 8 * kSecurityDirectory, entry, 8)) return false;
  const uint64_t tableAt = U32(entry);
  const uint64_t tableSize = U32(entry + 4);
  // An empty table is no signature. With dataEnd 1000 and the table at 1005, this check passes,
  // and bytes 1000 to 1004 must then be zero.
  if (tableSize == 0 || tableAt < dataEnd || tableAt - dataEnd > 7) return false;
  for (uint64_t at = dataEnd; at < tableAt; ++at) {
    uint8_t pad;
    if (!ReadAt(file.get(), at, &pad, 1) || pad != 0) return false;
  }
  if (fseeko(file.get(), 0, SEEK_END) != 0) return false;
  return static_cast<uint64_t>(ftello(file.get())) == tableAt + tableSize;
}

}  // namespace mkdist
