// Builds distributions in memory for tests: entries (record + contents) made
// with the entry record's own encoder and the -lh5- encoder, a header whose
// totals match them, and diskette volume sets. Damage is applied by editing
// the returned bytes (RecordAt gives each record's place).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/entry.h"
#include "format/header.h"

namespace fixture {

using Bytes = std::vector<uint8_t>;

struct Entry {
  std::string name;
  Bytes contents;  // the file as it is to be written (empty for a delete entry)
  uint32_t method = inst::kMethodStored;
  uint32_t folder = 0;
  uint32_t fileTime = 0;
  uint16_t fileMode = inst::kModeRegularFile;
  uint32_t recordLength = 0;  // 0: the usual length
};

// The swapped CRC-16 of bytes, as records store it.
uint16_t Crc(const Bytes& bytes);

// The payload bytes of one entry: record then contents (packed with the
// -lh5- encoder for any method but stored and delete).
Bytes EncodeEntry(const Entry& entry);

struct Distribution {
  inst::DistributionHeader header;  // VolumeNumber -1, totals of the entries
  Bytes payload;                    // every entry, in order
  std::vector<size_t> recordAt;     // offset of each entry's record in payload
};

Distribution Build(const std::vector<Entry>& entries);

// The -lh5- stream of contents, as a packed entry carries it.
Bytes Pack(const Bytes& contents);

// size bytes that pack like a program's files: runs of text between noise
// from a generator started at seed.
Bytes Contents(size_t size, unsigned seed = 1);

// Re-encodes the header with its checksum (as the installer verified it).
Bytes HeaderBytes(const inst::DistributionHeader& header);

// A diskette volume: the header copy with this volume's number (and the
// given VolumeExtra), then a piece of the payload.
Bytes Volume(const inst::DistributionHeader& header, int32_t number, const Bytes& piece, uint32_t extra = 0);

// Recomputes the RecordCrc of the record at offset in payload.
void Reseal(Bytes& payload, size_t offset);

// Little-endian field writes into a byte vector.
void PutU32(Bytes& bytes, size_t offset, uint32_t value);

}  // namespace fixture
