// The placeholders of a product description's texts: {product}, {version},
// {platform}, {board}, {maker_web_site}, {java_vendor_web_site} and
// {folder0} ... {folder15}; "{{" and "}}" stand for the braces. A packager's
// text is never used as a format, so whatever else it holds ('%s' included)
// is shown as written.
#pragma once

#include <cstddef>

#include "format/product_form.h"

namespace inst {

struct ProductTextValues {
  const char* product;
  const char* version;
  const char* platform;
  const char* board;
  const char* makerWebSite;
  const char* javaVendorWebSite;
  const char* folders[kProductFolderSlots];  // null: empty
};

// Whether the length bytes at name (between the braces) name a placeholder.
bool IsProductPlaceholder(const char* name, size_t length);

// text with every known placeholder replaced (an unknown one stays as
// written, braces and all); a new heap text, or null when memory runs out.
char* TryExpandProductText(const char* text, const ProductTextValues& values);

}  // namespace inst
