#include "pages/welcome.h"

#include "core/text_or_end.h"
#include "text/text.h"

namespace inst {

char* MakeWelcomeText(const DistributionHeader& header) {
  return FormatText(512,
                    "\n\nThanks for purchasing ZAMO(R) imaging products.\n\n\n\nLet's install  %s %s %s software!",
                    header.ProductName, header.ProductVersion, header.ProductPlatform);
}

int ExpressModeFromChoice(int defaultsCheckState) { return defaultsCheckState == 1 ? 1 : 0; }

}  // namespace inst
