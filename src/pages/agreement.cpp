#include "pages/agreement.h"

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

bool SaveAgreement(const char* path, const char* text, size_t size) { return WriteAll(path, text, size, false); }

bool PrintAgreement(const char* text, size_t size) { return WriteAll(kPrinterDevice, text, size, true); }

}  // namespace inst
