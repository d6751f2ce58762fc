// Fatal reports that several parts of the engine give with the same words:
// each text is kept once in the stub.
#pragma once

namespace inst {

extern const char kInsufficientMemory3[];  // "Insufficient memory (err=3).": no CRC table
extern const char kMemoryError3[];         // "Memory allocation error (err=3)."
extern const char kMemoryError5[];         // "Memory allocation error (err=5)."
extern const char kCorruptedFiles3[];      // "Corrupted installation file(s) (err=3).": contents cut short
extern const char kCorruptedFiles4[];      // "Corrupted installation file(s) (err=4).": packed CRC wrong

}  // namespace inst
