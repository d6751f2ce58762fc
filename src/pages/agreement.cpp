#include "pages/agreement.h"

#include <cstdlib>

#include "format/little_endian.h"
#include "format/lzh_decoder.h"
#include "format/lzh_encoder.h"
#include "platform/platform.h"
#include "text/text.h"

namespace inst {

const char kPrinterDevice[] = "LPT1";

namespace {

// Binary writes through the seam: a text-mode stream would turn each stored
// CR LF into CR CR LF.
bool WriteAll(const char* path, const char* text, size_t size, bool formFeed) {
  PlatformFile* file = Sys().CreateForWrite(path);
  if (file == nullptr) return false;
  bool whole = Sys().Write(file, text, size) == size;
  if (whole && formFeed) {
    const char feed = '\f';
    whole = Sys().Write(file, &feed, 1) == 1;
  }
  Sys().Close(file);
  return whole;
}

}  // namespace

size_t PackAgreement(const uint8_t* text, size_t size, uint8_t* out, size_t capacity) {
  if (capacity < kPackedAgreementHeaderSize || size > UINT32_MAX) return 0;
  size_t written = 0;
  if (EncodeLzhBytes(text, size, out + kPackedAgreementHeaderSize, capacity - kPackedAgreementHeaderSize,
                     LzhEncodeMode::kBest, &written) != 1) {
    return 0;
  }
  PutU32(out, static_cast<uint32_t>(size));
  return kPackedAgreementHeaderSize + written;
}

char* UnpackAgreement(const uint8_t* packed, size_t packedSize, size_t* size) {
  if (packedSize < kPackedAgreementHeaderSize) return nullptr;
  const uint32_t length = GetU32(packed);
  uint8_t* text = static_cast<uint8_t*>(Sys().Allocate(static_cast<size_t>(length) + 1));
  LzhDecoder* decoder = nullptr;
  if (text == nullptr || CreateDecoder(&decoder) != kLzhOk) {
    std::free(text);
    return nullptr;
  }
  ByteRange input{const_cast<uint8_t*>(packed + kPackedAgreementHeaderSize), const_cast<uint8_t*>(packed + packedSize), 0};
  ByteRange output{text, text + length, 0};
  bool whole = true;
  while (whole && output.next < output.end) whole = DecodeChunk(decoder, &input, &output) == kLzhOk;
  DestroyDecoder(&decoder);
  if (!whole) {
    std::free(text);
    return nullptr;
  }
  text[length] = '\0';
  *size = length;
  return reinterpret_cast<char*>(text);
}

bool SaveAgreement(const char* path, const char* text, size_t size) { return WriteAll(path, text, size, false); }

bool PrintAgreement(const char* text, size_t size) { return WriteAll(kPrinterDevice, text, size, true); }

}  // namespace inst
