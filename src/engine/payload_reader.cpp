#include "engine/payload_reader.h"

#include <cstring>

#include "format/header.h"
#include "platform/platform.h"
#include "core/install_state.h"
#include "core/reports.h"
#include "text/format.h"

namespace inst {

namespace {

// Volumes are asked for strictly in the order 1, 2, 3, ...; never reopened.
int32_t g_volumeCounter = 0;

// A single-file payload is read ahead in blocks: an entry's record and a small
// file's contents are then served from memory instead of two or three reads
// of their own (thousands of small files). A request as large as the block
// goes to the file directly. The unserved bytes of the block are the ones
// that follow the file's position; what keeps that true is that nothing else
// moves the position or puts another file in ProgramFile without dropping
// the block (SeekPayload, ResetPayloadReader). The file pointer itself is no
// proof: a closed file's may come back for the next one opened.
constexpr uint32_t kAheadSize = 64 * 1024;
uint8_t g_ahead[kAheadSize];
uint32_t g_aheadAt = 0;   // next byte to serve
uint32_t g_aheadEnd = 0;  // bytes in the block

uint32_t TakeAhead(uint8_t* to, uint32_t length) {
  const uint32_t n = length < g_aheadEnd - g_aheadAt ? length : g_aheadEnd - g_aheadAt;
  std::memcpy(to, g_ahead + g_aheadAt, n);
  g_aheadAt += n;
  return n;
}

uint32_t ReadSingleFile(uint8_t* buffer, uint32_t length) {
  PlatformFile* file = g_install.ProgramFile;
  uint32_t delivered = TakeAhead(buffer, length);
  if (delivered == length) return delivered;
  const uint32_t rest = length - delivered;
  if (rest >= kAheadSize) return delivered + static_cast<uint32_t>(Sys().Read(file, buffer + delivered, rest));
  g_aheadAt = 0;
  g_aheadEnd = static_cast<uint32_t>(Sys().Read(file, g_ahead, kAheadSize));
  return delivered + TakeAhead(buffer + delivered, rest);
}

void CopyHeaderField(uint8_t* to, const uint8_t* from, size_t offset, size_t size) {
  std::memcpy(to + offset, from + offset, size);
}

int32_t GetI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// Asks for the next volume until its file opens; Cancel ends the installation.
PlatformFile* OpenNextVolume() {
  char name[kPathBufferSize];
  MakeVolumeName(g_install.SourceDrive, g_volumeCounter, name, sizeof name);
  for (;;) {
    const int answer = ShowMessage(kMbOkCancel | kMbSystemModal, "Please insert diskette %d in drive %c:",
                                   static_cast<int>(g_volumeCounter), static_cast<char>(g_install.SourceDrive));
    // Only OK goes on: a box that could not be shown must not loop forever.
    if (answer != kIdOk) FatalError(nullptr);
    PlatformFile* volume = Sys().OpenRead(name);
    if (volume != nullptr) return volume;
  }
}

// A volume belongs to this distribution when its header copy carries the
// number asked for and equals the verified header, byte for byte as it was
// read (g_install.HeaderBytes), apart from VolumeNumber, VolumeExtra and
// HeaderCrc. The verified header stands in for the copy's own checksum, which
// is not checked.
void CheckVolumeHeader(PlatformFile* volume) {
  uint8_t copy[kHeaderSize];
  if (Sys().Read(volume, copy, kHeaderSize) != kHeaderSize) {
    FatalError("Corrupted installation file(s) (err=7).");
  }
  if (GetI32(copy + header_offset::kVolumeNumber) != g_volumeCounter) {
    FatalError("Corrupted file(s) (err=8).");
  }
  const uint8_t* verified = g_install.HeaderBytes;
  CopyHeaderField(copy, verified, header_offset::kVolumeNumber, 4);
  CopyHeaderField(copy, verified, header_offset::kVolumeExtra, 4);
  CopyHeaderField(copy, verified, header_offset::kHeaderCrc, 2);
  if (std::memcmp(copy, verified, kHeaderSize) != 0) {
    FatalError("Corrupted installation file(s) or diskette has wrong software product (err=9).");
  }
}

uint32_t ReadFromVolumes(uint8_t* buffer, uint32_t length) {
  uint32_t delivered = 0;
  while (delivered < length) {
    // Only a volume this reader opened supplies bytes: before volume 1, a file
    // still held in ProgramFile is the installer's own, never the payload.
    if (g_install.ProgramFile != nullptr && g_volumeCounter > 0) {
      const size_t n = Sys().Read(g_install.ProgramFile, buffer + delivered, length - delivered);
      if (n > 0) {
        delivered += static_cast<uint32_t>(n);
        continue;
      }
    }
    // The open volume is exhausted, or none is open yet.
    ++g_volumeCounter;
    if (g_install.ProgramFile != nullptr) {
      Sys().Close(g_install.ProgramFile);
      g_install.ProgramFile = nullptr;
    }
    PlatformFile* volume = OpenNextVolume();
    g_install.ProgramFile = volume;
    CheckVolumeHeader(volume);
  }
  return delivered;
}

}  // namespace

uint64_t LocateDistribution(PlatformFile* file, DistributionHeader* header, uint8_t* asRead) {
  uint64_t offset = 0;
  LocateResult result = FindDistribution(file, header, &offset, asRead);
  if (result != LocateResult::kFound) FatalError(LocateFailureText(result));
  return offset + kHeaderSize;
}

uint32_t ReadPayload(void* buffer, uint32_t length) {
  if (length == 0) return 0;
  if (g_install.Header.VolumeNumber == kSingleFileVolume) {
    if (g_install.ProgramFile == nullptr) return 0;
    return ReadSingleFile(static_cast<uint8_t*>(buffer), length);
  }
  return ReadFromVolumes(static_cast<uint8_t*>(buffer), length);
}

int32_t VolumeCounter() { return g_volumeCounter; }

size_t MakeVolumeName(int drive, int32_t volume, char* out, size_t size) {
  if (size == 0) return 0;
  // Formatted whole with the runtime's own formatter (the stub carries no
  // second printf), then cut to the caller's buffer.
  char name[32];  // "X:\setup." and any 32-bit number
  if (!FormatBuffer(name, sizeof name, "%c:\\setup.%03d", static_cast<char>(drive), static_cast<int>(volume))) {
    out[0] = '\0';
    return 0;
  }
  const size_t n = std::strlen(name);
  const size_t length = n < size ? n : size - 1;
  std::memcpy(out, name, length);
  out[length] = '\0';
  return length;
}

bool SeekPayload(uint64_t offset) {
  g_aheadAt = g_aheadEnd = 0;
  return Sys().Seek(g_install.ProgramFile, offset);
}

void ResetPayloadReader() {
  g_volumeCounter = 0;
  g_aheadAt = g_aheadEnd = 0;
}

}  // namespace inst
