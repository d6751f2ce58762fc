// Writes LHA archives whose members are packed with our -lh5- encoder, so that
// other LHA tools can check our streams. Level-2 member headers (16-bit header
// size, 32-bit sizes, Unix time, name and folder in extension records), one
// zero byte at the end of the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/lzh_encoder.h"

namespace lha {

// CRC-16/ARC as LHA headers store it (reflected 0xA001, start 0, no final
// XOR); "123456789" gives 0xBB3D. Feeding in pieces equals feeding whole.
uint16_t Crc16Arc(const uint8_t* data, size_t size, uint16_t crc = 0);

struct Member {
  std::string name;  // '/'-separated path inside the archive
  std::vector<uint8_t> data;
  uint32_t mtime = 0;  // Unix time
};

struct Totals {
  uint64_t originalBytes = 0;
  uint64_t packedBytes = 0;
  double encodeSeconds = 0;  // CPU time spent in the encoder alone
};

// The -lh5- stream of data (the encoder's output, no header). Empty with
// *error set when the encoder fails.
std::vector<uint8_t> PackLh5(const std::vector<uint8_t>& data, inst::LzhEncodeMode mode, std::string* error);

// The bytes of one member: header then packed stream. An empty member is
// stored as -lh0- with no data (packed must then be empty).
std::vector<uint8_t> MemberBytes(const Member& member, const std::vector<uint8_t>& packed);

// Packs every member and writes the archive at path. false with *error (one
// line naming the file and the fault) on failure. totals may be null.
bool WriteArchive(const std::string& path, const std::vector<Member>& members, inst::LzhEncodeMode mode,
                  std::string* error, Totals* totals);

}  // namespace lha
