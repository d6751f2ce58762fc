// Decodes anything as a product description form: no input may crash the
// decoder, read outside the bytes, or yield a record whose texts lie outside
// them or whose numbers break the bounds the stub indexes with. The first
// byte chooses whether the form's header is first made right (magic, version,
// FormLength), so that mutations reach the fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "format/product_form.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckText(const char* text, const uint8_t* begin, const uint8_t* end) {
  if (text == nullptr) return;
  const uint8_t* at = reinterpret_cast<const uint8_t*>(text);
  Check(at >= begin && at < end);
  Check(std::memchr(at, 0, static_cast<size_t>(end - at)) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> form(data + 1, data + size);
  if ((data[0] & 1) && form.size() >= inst::kProductFormHeaderSize) {
    std::memcpy(form.data(), inst::kProductFormMagic, 4);
    form[4] = inst::kProductFormVersion;
    form[5] = 0;
    const uint32_t length = static_cast<uint32_t>(form.size());
    for (int i = 0; i < 4; ++i) form[8 + i] = static_cast<uint8_t>(length >> (8 * i));
  }
  static inst::ProductDescription description;
  const inst::ProductFormResult result = inst::DecodeProductForm(form.data(), form.size(), &description);
  if (result != inst::ProductFormResult::kOk) return 0;
  const uint8_t* begin = form.data();
  const uint8_t* end = begin + form.size();
  const inst::ProductDescription& d = description;
  for (const char* text : {d.vendor, d.caption, d.welcome, d.licence, d.notesText, d.closingNotice, d.groupName}) {
    CheckText(text, begin, end);
  }
  Check(d.stepCount > 0 && d.stepCount <= inst::kMaxProductSteps);
  for (int i = 0; i < d.stepCount; ++i) {
    const inst::ProductStep& s = d.steps[i];
    Check(s.kind < inst::kProductStepKindCount && s.folder < inst::kProductFolderSlots);
    Check(s.nextTo < d.stepCount && s.backTo < d.stepCount && s.skipTo < d.stepCount);
    CheckText(s.label, begin, end);
  }
  for (int i = 0; i < d.shortcutCount; ++i) {
    CheckText(d.shortcuts[i].title, begin, end);
    CheckText(d.shortcuts[i].target, begin, end);
    Check(d.shortcuts[i].folder < inst::kProductFolderSlots);
  }
  for (int i = 0; i < d.folderCount; ++i) Check(d.folders[i].folder < inst::kProductFolderSlots);
  return 0;
}
