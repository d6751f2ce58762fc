#include "pages/closing_notice.h"

#include "core/product.h"

namespace inst {

// Expands the product's closing notice, or gives null when there is none.
char* MakeClosingNoticeText() {
  const char* notice = Product().closingNotice;
  return notice ? ExpandProductText(notice) : nullptr;
}

}  // namespace inst
