#include "pages/closing_notice.h"

#include "core/text_or_end.h"
#include "text/text.h"

namespace inst {

// Set when the project is configured (INST_MAKER_WEB_SITE).
const char kMakerWebSite[] = INST_MAKER_WEB_SITE;

char* MakeClosingNoticeText(const char* boardFamily) {
  constexpr char kDrivers[] = "The necessary drivers are packaged with the DRAV application, ";
  // A distribution that names no board has no sentence about installing one.
  if (boardFamily[0] == '\0') return JoinTexts({kDrivers, "and are also available at ", kMakerWebSite, " ."});
  return JoinTexts({"After installing the ", boardFamily, " frame grabber and restarting ", "Windows, ",
                    "the Windows' Device Manager will ask for the location of a driver.\n\n", kDrivers,
                    "and are also available at ", kMakerWebSite, " ."});
}

}  // namespace inst
