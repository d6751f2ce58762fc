// The closing notice step: a message page, left out on Windows NT 4.0.
#include "core/install_state.h"
#include "core/page_result.h"
#include "pages/closing_notice.h"
#include "pages/pages.h"
#include "text/text.h"
#include "winsvc/windows_version.h"

namespace inst {

int RunClosingNoticePage() {
  if (IsWinNT4()) return kPageNext;
  char* text = MakeClosingNoticeText();
  if (text == nullptr) return kPageNext;
  int result = ShowMessagePage(kBackNextPage, text);
  FreeAndClear(&text);
  return result;
}

}  // namespace inst
