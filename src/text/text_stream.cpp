/*
 * Buffers text-mode reads and writes through one 512-byte buffer whose start and count mean
 * different things per direction. ReadTextChar refills the buffer once start reaches count. It
 * folds CR LF by peeking at the next byte, refilling if needed. WriteText queues bytes and writes
 * the buffer only when it is full. FlushTextStream must follow the last write, or the tail stays
 * unwritten. A short write sets failed for good.
 */
#include "text/text_stream.h"

namespace inst {

namespace {

bool FillReadBuffer(TextStream* stream) {
  // Refills only once every byte has been consumed; a read giving no bytes means end of file.
  if (stream->start < stream->count) return true;
  stream->start = 0;
  stream->count = Sys().Read(stream->file, stream->buffer, sizeof stream->buffer);
  return stream->count > 0;
}

bool WriteWaiting(TextStream* stream) {
  if (stream->count == 0) return !stream->failed;
  // After a failure the waiting bytes are dropped but count still resets, so later PutByte calls
  // can keep filling the buffer.
  if (!stream->failed && Sys().Write(stream->file, stream->buffer, stream->count) != stream->count) {
    stream->failed = true;
  }
  stream->count = 0;
  return !stream->failed;
}

bool PutByte(TextStream* stream, unsigned char byte) {
  // A full buffer is written out before the new byte goes in.
  if (stream->count == sizeof stream->buffer && !WriteWaiting(stream)) return false;
  stream->buffer[stream->count++] = byte;
  return true;
}

}  // namespace

void OpenTextStream(TextStream* stream, PlatformFile* file) {
  stream->file = file;
  stream->failed = false;
  stream->start = 0;
  stream->count = 0;
}

int ReadTextChar(TextStream* stream) {
  if (!FillReadBuffer(stream)) return -1;
  int c = stream->buffer[stream->start++];
  // If the CR is the buffer's last byte, the refill lets a CR LF split across two reads still fold
  // to LF. A CR at the very end of the file comes back as CR.
  if (c == '\r' && FillReadBuffer(stream) && stream->buffer[stream->start] == '\n') {
    ++stream->start;
    c = '\n';
  }
  return c;
}

bool WriteText(TextStream* stream, const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    // The CR goes in before the LF, and a failure at either byte stops the copy.
    if (byte == '\n' && !PutByte(stream, '\r')) return false;
    if (!PutByte(stream, byte)) return false;
  }
  // Reports only past failures; bytes still waiting in the buffer are not written yet.
  return !stream->failed;
}

bool FlushTextStream(TextStream* stream) { return WriteWaiting(stream); }

}  // namespace inst
