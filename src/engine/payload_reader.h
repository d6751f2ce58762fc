// The payload reader: the entry records and contents that follow the
// distribution header form one byte stream. In a single-file distribution the
// stream follows the header in the installer's own file (g_install.ProgramFile);
// in a diskette distribution it is cut into volume files "<drive>:\setup.001",
// "setup.002", ... on the drive the installer was started from, each opening
// with a copy of the header. ReadPayload hides the difference. Every volume
// name is made by MakeVolumeName and opened through the platform seam, so the
// POSIX backend can stand a folder in for the drive (MapPosixDrive).
#pragma once

#include <cstddef>
#include <cstdint>

namespace inst {

struct DistributionHeader;
struct PlatformFile;

// FindDistribution (format/header.h) with every failure fatal, in the
// installer's own words; returns the offset of the byte after the header (the
// payload's first).
uint64_t LocateDistribution(PlatformFile* file, DistributionHeader* header, uint8_t* asRead = nullptr);

// Fills buffer with length bytes of the payload and returns how many arrived.
// Single-file mode: short only at the end of the file (the caller checks);
// the file is read ahead, so a caller that moves in it goes through SeekPayload.
// Diskette mode: always all length bytes; asks for each next volume and ends
// the installation when a volume is refused or does not belong here.
// Length 0 touches nothing.
uint32_t ReadPayload(void* buffer, uint32_t length);

// Moves a single-file payload's reading to offset in the installer's file
// (what was read ahead is dropped). False when the seek failed.
bool SeekPayload(uint64_t offset);

// Diskette volumes opened so far (0 before the first prompt).
int32_t VolumeCounter();

// The name of one volume file: "%c:\setup.%03d" -- at least three digits, so
// volume 1000 is "setup.1000". The drive is the installer's own drive letter
// (or whatever character starts its path). Returns the characters written,
// which is always less than size (the name is cut to fit).
size_t MakeVolumeName(int drive, int32_t volume, char* out, size_t size);

// Forgets the volume counter and what was read ahead (the installer reads
// one payload per process; tools and tests read several). Called whenever
// another file is put in g_install.ProgramFile.
void ResetPayloadReader();

}  // namespace inst
