#include "pages/admin_notice.h"

#include "core/text_or_end.h"
#include "text/text.h"
#include "winsvc/windows_version.h"

namespace inst {

bool AdminNoticeNeeded() { return !(IsWin95() || IsWin98() || IsWinME() || IsAdministrator()); }

char* MakeAdminNoticeText() {
  // The wording is the product's own, missing blank after "successful." included.
  return FormatText(512,
                    "\n\nThis installation program is not running with Administrator privileges.\n\n"
                    "Installation will continue, but may not be successful.In the event of an error, please "
                    "re-run this installation program as Administrator.");
}

}  // namespace inst
