/*
 * Builds the welcome text from the product's greeting and turns the Defaults radio's check state
 * into ExpressMode.
 */
#include "pages/welcome.h"

#include "core/product.h"

namespace inst {

char* MakeWelcomeText() {
  const char* welcome = Product().welcome;
  return ExpandProductText(welcome ? welcome : "");
}

int ExpressModeFromChoice(int defaultsCheckState) { return defaultsCheckState == 1 ? 1 : 0; }

}  // namespace inst
