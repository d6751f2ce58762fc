/*
 * Expands names in braces, such as {product} or {folder3}, into values from a ProductTextValues.
 * Expand makes one pass in which {{ and }} stand for single braces. TryExpandProductText runs it
 * twice: first to count the result's length, then to copy into one allocation of that size.
 * Unknown names and unclosed braces are copied as they stand.
 */
#include "core/product_text.h"

#include <cstring>

#include "platform/platform.h"

namespace inst {

namespace {

// The value a placeholder name (length bytes at name) stands for; null for
// no known name.
const char* ValueOf(const char* name, size_t length, const ProductTextValues& v) {
  struct Named {
    const char* name;
    const char* value;
  };
  const Named named[] = {{"product", v.product},   {"version", v.version},
                         {"platform", v.platform}, {"board", v.board},
                         {"maker_web_site", v.makerWebSite}, {"java_vendor_web_site", v.javaVendorWebSite}};
  for (const Named& n : named) {
    // A known name with a null value expands to empty text, so it still counts as a placeholder.
    if (std::strlen(n.name) == length && std::memcmp(n.name, name, length) == 0) return n.value ? n.value : "";
  }
  // folder0 ... folder15, no leading zero.
  if (length < 7 || length > 8 || std::memcmp(name, "folder", 6) != 0) return nullptr;
  int number = 0;
  for (size_t i = 6; i < length; ++i) {
    if (name[i] < '0' || name[i] > '9' || (i == 6 && length == 8 && name[i] == '0')) return nullptr;
    number = number * 10 + (name[i] - '0');
  }
  if (number >= kProductFolderSlots) return nullptr;
  return v.folders[number] ? v.folders[number] : "";
}

// Walks text once, handing each piece of the result to emit(bytes, length).
template <typename Emit>
void Expand(const char* text, const ProductTextValues& values, Emit emit) {
  for (const char* p = text; *p != '\0';) {
    if ((p[0] == '{' && p[1] == '{') || (p[0] == '}' && p[1] == '}')) {
      emit(p, 1);
      p += 2;
      continue;
    }
    if (*p == '{') {
      const char* close = std::strchr(p + 1, '}');
      // A brace that has no known name before the next closing brace falls through and is copied
      // as one character; scanning resumes just after it.
      const char* value = close ? ValueOf(p + 1, static_cast<size_t>(close - p - 1), values) : nullptr;
      if (value) {
        emit(value, std::strlen(value));
        p = close + 1;
        continue;
      }
    }
    emit(p, 1);
    ++p;
  }
}

}  // namespace

// Empty values still tell known names apart, since a known name never yields null.
bool IsProductPlaceholder(const char* name, size_t length) { return ValueOf(name, length, ProductTextValues{}) != nullptr; }

char* TryExpandProductText(const char* text, const ProductTextValues& values) {
  size_t length = 0;
  Expand(text, values, [&](const char*, size_t n) { length += n; });
  // One byte more for the terminator; an allocation failure is left for the caller to handle.
  char* out = static_cast<char*>(Sys().Allocate(length + 1));
  if (out == nullptr) return nullptr;
  size_t at = 0;
  Expand(text, values, [&](const char* bytes, size_t n) {
    std::memcpy(out + at, bytes, n);
    at += n;
  });
  out[at] = '\0';
  return out;
}

}  // namespace inst
