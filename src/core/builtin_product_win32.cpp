// The built-in product in the stub: its description in the form a
// distribution's entry 0 carries, packed in the resources, decoded by the
// same path on first use and kept for the whole run.
#include <windows.h>

#include "core/product.h"
#include "core/reports.h"
#include "format/packed_block.h"
#include "resource_ids.h"

namespace inst {

namespace {

ProductDescription g_builtIn;
bool g_decoded = false;

}  // namespace

const ProductDescription& BuiltInProduct() {
  if (g_decoded) return g_builtIn;
  // Set first: the report below asks for the caption, which is then the
  // fixed one of an empty description.
  g_decoded = true;
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, INST_BUILTIN_PRODUCT_NAME, MAKEINTRESOURCEA(10));  // RT_RCDATA
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* packed = loaded != nullptr ? LockResource(loaded) : nullptr;
  size_t size = 0;
  const uint8_t* form =
      packed != nullptr ? UnpackBlock(static_cast<const uint8_t*>(packed), SizeofResource(module, found), &size) : nullptr;
  // The block is part of the program itself: only a lack of memory keeps it
  // from decoding.
  if (form == nullptr || DecodeProductForm(form, size, &g_builtIn) != ProductFormResult::kOk) OutOfMemory();
  return g_builtIn;
}

}  // namespace inst
