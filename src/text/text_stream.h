// Text files over binary platform files: a line ends with LF in memory and
// with CR LF on disk, and the translation is done here, so the bytes on disk
// are the same on every host:
//   writing: every LF becomes CR LF; every other byte is written as it is;
//   reading: CR LF becomes LF; a CR not followed by LF, a lone LF and every
//            other byte (Ctrl-Z included) are read as they are.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace inst {

// A text-mode stream over an open platform file. Used either for reading or
// for writing, not both.
struct TextStream {
  PlatformFile* file;
  bool failed;  // a write came up short; later writes are dropped
  size_t start;  // reading: next unread byte in buffer; writing: unused
  size_t count;  // reading: bytes in buffer; writing: bytes waiting to be written
  unsigned char buffer[512];
};

void OpenTextStream(TextStream* stream, PlatformFile* file);
// The next character in memory form, or -1 at the end of the file.
int ReadTextChar(TextStream* stream);
// Writes length bytes in disk form (LF as CR LF); false once a write failed.
bool WriteText(TextStream* stream, const char* text, size_t length);
// Writes what is waiting; false when any write of the stream came up short.
// Does not close the file.
bool FlushTextStream(TextStream* stream);

}  // namespace inst
