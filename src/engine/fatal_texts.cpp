/*
 * Holds the single definition of each shared fatal message, which the engine's parts reach through
 * the header's extern declarations.
 */
#include "engine/fatal_texts.h"

namespace inst {

const char kInsufficientMemory3[] = "Insufficient memory (err=3).";
const char kMemoryError3[] = "Memory allocation error (err=3).";
const char kMemoryError5[] = "Memory allocation error (err=5).";
const char kCorruptedFiles3[] = "Corrupted installation file(s) (err=3).";
const char kCorruptedFiles4[] = "Corrupted installation file(s) (err=4).";

}  // namespace inst
