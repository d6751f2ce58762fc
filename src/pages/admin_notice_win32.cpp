// The administrator notice step.
#include "core/page_result.h"
#include "pages/admin_notice.h"
#include "pages/pages.h"
#include "text/text.h"

namespace inst {

int AdminNoticeStep() {
  // A notice that is not needed counts as Next, so the sequence moves on.
  if (!AdminNoticeNeeded()) return kPageNext;
  char* text = MakeAdminNoticeText();
  int result = ShowMessagePage(kBackNextPage, text);
  // The text is freed whichever button ended the page.
  FreeAndClear(&text);
  return result;
}

}  // namespace inst
