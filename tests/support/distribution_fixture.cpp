/*
 * Builds test distributions in memory from entry descriptions. Each entry is encoded as its record
 * followed by its body, packed with the LZH encoder unless it is stored or a delete. Build lays
 * the encoded entries end to end and adds their sizes into the header's totals. Volume, Reseal and
 * PutU32 let tests split the payload into volumes or damage it, then make the checksums match
 * again.
 */
#include "support/distribution_fixture.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "format/crc16.h"
#include "format/lzh_encoder.h"

namespace fixture {

// The CRC starts from 0. The table comes from MakeCrc16Table and is released with free on every
// call.
uint16_t Crc(const Bytes& bytes) {
  uint8_t* table = inst::MakeCrc16Table();
  const uint16_t crc = inst::Crc16Update(table, 0, bytes.data(), bytes.size());
  std::free(table);
  return crc;
}

// In each 64-byte period, offsets 0-39 repeat the 18-character text and offsets 40-63 take the top
// byte of a linear congruential generator. For example, i=70 gives 70%64=6, so it takes
// text[70%18=16]. The same size and seed always give the same bytes.
Bytes Contents(size_t size, unsigned seed) {
  Bytes bytes(size);
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<uint8_t>((i % 64 < 40) ? "kesto imaging sdk "[i % 18] : (x >> 24));
  }
  return bytes;
}

Bytes Pack(const Bytes& contents) {
  // The room allowed is the contents plus an eighth plus 1024 bytes. If the encoder needs more and
  // does not return 1, Pack throws instead of returning a cut stream.
  Bytes packed(contents.size() + contents.size() / 8 + 1024);
  size_t written = 0;
  const int32_t result = inst::EncodeLzhBytes(contents.data(), contents.size(), packed.data(), packed.size(),
                                              inst::LzhEncodeMode::kDefault, &written);
  if (result != 1) throw std::runtime_error("lh5 encoder failed");
  packed.resize(written);
  return packed;
}

Bytes EncodeEntry(const Entry& entry) {
  const bool packs = entry.method != inst::kMethodStored && entry.method != inst::kMethodDelete;
  const Bytes body = packs ? Pack(entry.contents) : entry.contents;
  inst::EntryRecord record{};
  record.RecordLength = entry.recordLength;
  // Empty contents get a ContentCrc of 0, while PackedCrc is always computed over the body
  // actually stored.
  record.ContentCrc = entry.contents.empty() ? 0 : Crc(entry.contents);
  record.PackedCrc = Crc(body);
  record.UnpackedSize = static_cast<uint32_t>(entry.contents.size());
  record.PackedSize = static_cast<uint32_t>(body.size());
  record.Method = entry.method;
  record.FolderIndex = entry.folder;
  record.FileTime = entry.fileTime;
  record.FileMode = entry.fileMode;
  if (entry.name.size() > inst::kMaxEntryNameLength) throw std::runtime_error("entry name too long");
  // The length check above must come first, because the copy also takes the terminating zero.
  std::memcpy(record.EntryName, entry.name.c_str(), entry.name.size() + 1);
  Bytes out(inst::kMaxRecordLength);
  const size_t length = inst::EncodeEntryRecord(record, out.data(), out.size());
  if (length == 0) throw std::runtime_error("entry record not encodable");
  out.resize(length);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Distribution Build(const std::vector<Entry>& entries) {
  Distribution made{};
  made.header.VolumeNumber = inst::kSingleFileVolume;
  made.header.Reserved272 = 0xFFFFFFFFu;
  std::strcpy(made.header.ProductName, "KESTO");
  std::strcpy(made.header.ProductVersion, "V3.8");
  for (const Entry& entry : entries) {
    Bytes encoded = EncodeEntry(entry);
    const uint32_t recordLength = inst::PeekRecordLength(encoded.data());
    // The offset is taken before the insert, so it points at this entry's record.
    made.recordAt.push_back(made.payload.size());
    made.payload.insert(made.payload.end(), encoded.begin(), encoded.end());
    made.header.FileCount += 1;
    made.header.TotalUnpackedSize += static_cast<uint32_t>(entry.contents.size());
    // Everything after the record counts as packed size, so this is the body's length.
    made.header.TotalPackedSize += static_cast<uint32_t>(encoded.size() - recordLength);
    made.header.TotalRecordSize += recordLength;
    // The per-folder arrays hold 16 slots, so a higher folder number adds only to the overall
    // totals.
    if (entry.folder < 16) {
      made.header.FolderFileCount[entry.folder] += 1;
      made.header.FolderUnpackedSize[entry.folder] += static_cast<uint32_t>(entry.contents.size());
    }
  }
  return made;
}

Bytes HeaderBytes(const inst::DistributionHeader& header) {
  Bytes bytes(inst::kHeaderSize);
  inst::EncodeHeader(header, bytes.data());
  return bytes;
}

Bytes Volume(const inst::DistributionHeader& header, int32_t number, const Bytes& piece, uint32_t extra) {
  inst::DistributionHeader copy = header;
  copy.VolumeNumber = number;
  copy.VolumeExtra = extra;
  Bytes bytes = HeaderBytes(copy);
  bytes.insert(bytes.end(), piece.begin(), piece.end());
  return bytes;
}

void Reseal(Bytes& payload, size_t offset) {
  // The record's length is read back from its own bytes, so the length field must still be intact.
  inst::SealEntryRecord(payload.data() + offset, inst::PeekRecordLength(payload.data() + offset));
}

void PutU32(Bytes& bytes, size_t offset, uint32_t value) {
  // Writes little-endian: 0x01020304 becomes 04 03 02 01.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace fixture
