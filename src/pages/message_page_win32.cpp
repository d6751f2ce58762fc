// The two plain message pages: a text with Back/Next or Yes/No, and Cancel.
#include <windows.h>

#include "core/page_result.h"
#include "pages/page_frame_win32.h"
#include "pages/pages.h"

namespace inst {

namespace {

constexpr int kPageText = 104;

INT_PTR CALLBACK MessagePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HandleFrameCommand(page, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ApplyPageFrame(page);
      SetDlgItemTextA(page, kPageText, reinterpret_cast<const char*>(lParam));
      ApplyBackNextRule(page);
      ApplyExpressRule(page);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kPageNext:
        case kPageYes:
        case kPageNo:
          EndDialog(page, LOWORD(wParam));
          return TRUE;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

int ShowMessagePage(const char* templateName, const char* text) {
  return static_cast<int>(RunPage(templateName, MessagePageProc, reinterpret_cast<LPARAM>(text)));
}

}  // namespace inst
