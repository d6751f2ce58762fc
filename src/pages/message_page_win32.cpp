// The two plain message pages: a text with Back/Next or Yes/No, and Cancel;
// and a step's notice, the same page held open without a modal loop.
#include <windows.h>

#include "core/install_state.h"
#include "core/page_result.h"
#include "core/reports.h"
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

HWND g_notice;      // the open notice, or null
int g_noticeResult;  // 124 once the user confirmed termination on it

// A modeless page cannot end with a result (EndDialog only hides it), so the
// notice keeps a confirmed cancel for the step to act on when it closes the
// page. Everything else is the message page's.
INT_PTR CALLBACK NoticePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  bool cancel = message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL);
  if (!cancel) return MessagePageProc(page, message, wParam, lParam);
  if (ConfirmTerminate()) {
    g_noticeResult = kPageCancelled;
    ShowWindow(page, SW_HIDE);
  }
  return TRUE;
}

void PumpNotice() {
  MSG message;
  while (g_notice && PeekMessageA(&message, g_notice, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageA(g_notice, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

}  // namespace

void OpenNoticePage(const char* text) {
  CloseNoticePage();
  g_noticeResult = 0;
  if (ExpressAnswersPages()) return;
  g_notice = CreateDialogParamA(static_cast<HINSTANCE>(g_install.Instance), "INSTALLFILES",
                                static_cast<HWND>(g_install.MainWindow), NoticePageProc,
                                reinterpret_cast<LPARAM>(text));
  // As the progress page's, the template is not visible by itself.
  if (g_notice) ShowWindow(g_notice, SW_SHOWNORMAL);
  PumpNotice();
}

int CloseNoticePage() {
  PumpNotice();
  if (g_notice) DestroyWindow(g_notice);
  g_notice = nullptr;
  return g_noticeResult;
}

const char kBackNextPage[] = "INSTALLBACKNEXT";

int ShowMessagePage(const char* templateName, const char* text) {
  return static_cast<int>(RunPageUnlessExpress(templateName, MessagePageProc, reinterpret_cast<LPARAM>(text)));
}

}  // namespace inst
