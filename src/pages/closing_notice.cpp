#include "pages/closing_notice.h"

#include "text/text.h"

namespace inst {

const char kMakerWebSite[] = "www.zamo.example/drivers";

char* MakeClosingNoticeText(const char* boardFamily) {
  return JoinTexts({"After installing the ", boardFamily, " frame grabber and restarting ", "Windows, ",
                    "the Windows' Device Manager will ask for the location of a driver.\n\n",
                    "The necessary drivers are packaged with the DRAV application, ", "and are also available at ",
                    kMakerWebSite, " ."});
}

}  // namespace inst
