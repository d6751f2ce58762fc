/*
 * Holds the product description in use and derives the captions, names and texts from it. Where
 * the description leaves a field null, they fall back to the distribution header in g_install.
 * ExpandProductText collects the header fields, web addresses and current destination folders into
 * ProductTextValues. When the header names no board, it first drops every paragraph holding the
 * board placeholder.
 */
#include "core/product.h"

#include <cstdlib>
#include <cstring>

#include "core/install_state.h"
#include "core/product_text.h"
#include "core/reports.h"
#include "core/text_or_end.h"
#include "text/text.h"

namespace inst {

namespace {

// Null means the built-in description is in use.
const ProductDescription* g_product = nullptr;

constexpr char kBoardPlaceholder[] = "{board}";
constexpr char kParagraphBreak[] = "\n\n";

// text without the paragraphs that name the board; a new heap text.
char* WithoutBoardParagraphs(const char* text) {
  // The copy only reserves a buffer of the text's length; kept paragraphs never exceed it, so
  // length stays inside.
  char* kept = DuplicateOrEnd(text);
  size_t length = 0;
  bool first = true;
  for (const char* p = text;;) {
    const char* end = std::strstr(p, kParagraphBreak);
    const size_t size = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // The placeholder lies within the paragraph when it starts before its end.
    const char* board = std::strstr(p, kBoardPlaceholder);
    // strstr may find the placeholder in a later paragraph, so only a hit before this paragraph's
    // end drops it.
    if (board == nullptr || board >= p + size) {
      // Separators go only between kept paragraphs: paragraphs A, B with {board}, and C give A, a
      // blank line, then C.
      if (!first) {
        std::memcpy(kept + length, kParagraphBreak, 2);
        length += 2;
      }
      std::memmove(kept + length, p, size);
      length += size;
      first = false;
    }
    if (end == nullptr) break;
    p = end + 2;
  }
  kept[length] = '\0';
  return kept;
}

}  // namespace

const ProductDescription& Product() { return g_product ? *g_product : BuiltInProduct(); }

void UseProduct(const ProductDescription* description) { g_product = description; }

const char* ProductCaption() {
  const char* caption = Product().caption;
  return caption ? caption : kCaption;
}

const char* ProductId() {
  const char* id = Product().productId;
  return id ? id : g_install.Header.ProductName;
}

char* ProductDisplayName() {
  const char* name = Product().displayName;
  const DistributionHeader& header = g_install.Header;
  return name ? DuplicateOrEnd(name) : JoinTexts({header.ProductName, " ", header.ProductVersion});
}

const char* ProductPublisher() {
  const ProductDescription& product = Product();
  return product.publisher ? product.publisher : product.vendor ? product.vendor : "";
}

char* ExpandProductText(const char* text) {
  const ProductDescription& product = Product();
  const DistributionHeader& header = g_install.Header;
  ProductTextValues values = {};
  values.product = header.ProductName;
  values.version = header.ProductVersion;
  values.platform = header.ProductPlatform;
  values.board = header.BoardFamily;
  values.makerWebSite = product.makerWebSite;
  values.javaVendorWebSite = product.javaVendorWebSite;
  for (int i = 0; i < kProductFolderSlots; ++i) values.folders[i] = g_install.DestFolders[i];
  // The stripped copy exists only when BoardFamily is empty; otherwise source stays null and free
  // does nothing.
  char* source = header.BoardFamily[0] == '\0' ? WithoutBoardParagraphs(text) : nullptr;
  char* expanded = TryExpandProductText(source ? source : text, values);
  std::free(source);
  if (expanded == nullptr) OutOfMemory();
  return expanded;
}

}  // namespace inst
