// The frame every wizard page shares.
#include "pages/page_frame_win32.h"

#include "core/install_state.h"
#include "core/page_result.h"
#include "core/product.h"
#include "core/reports.h"

namespace inst {

namespace {

constexpr int kBackButton = 102;
constexpr int kNextButton = 103;
constexpr int kCancelButton = 2;

}  // namespace

// Blocks until the procedure calls EndDialog, and returns the value passed to it.
INT_PTR RunPage(const char* templateName, DLGPROC procedure, LPARAM param) {
  return DialogBoxParamA(static_cast<HINSTANCE>(g_install.Instance), templateName,
                         static_cast<HWND>(g_install.MainWindow), procedure, param);
}

// Only the exact value 1 skips pages; any other value shows them.
bool ExpressAnswersPages() { return g_install.ExpressMode == 1; }

void StayResponsive() {
  MSG message;
  // (HWND)-1: messages posted to the thread itself, so nothing of a window's
  // is taken or answered out of turn.
  PeekMessageA(&message, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE);
}

INT_PTR RunPageUnlessExpress(const char* templateName, DLGPROC procedure, LPARAM param) {
  // Returns before any window exists, so the procedure never receives WM_INITDIALOG.
  if (ExpressAnswersPages()) return kPageNext;
  return RunPage(templateName, procedure, param);
}

void ApplyPageFrame(HWND page) {
  LONG_PTR icon = reinterpret_cast<LONG_PTR>(g_install.AppIcon);
  // The icons are set on the window class, so other windows of the same class show them too. The
  // big and small icons share one handle.
  SetClassLongPtrA(page, GCLP_HICON, icon);
  SetClassLongPtrA(page, GCLP_HICONSM, icon);
  SetWindowTextA(page, ProductCaption());
}

void ApplyBackNextRule(HWND page) {
  // On a page whose CurrentState equals PreviousState, Back is greyed out; Next follows the same
  // rule with NextState.
  EnableWindow(GetDlgItem(page, kBackButton), g_install.CurrentState != g_install.PreviousState);
  EnableWindow(GetDlgItem(page, kNextButton), g_install.CurrentState != g_install.NextState);
}

bool HandleFrameCommand(HWND page, UINT message, WPARAM wParam) {
  // Back is tested first, so it ends the page with kPageBack without asking.
  if (message == WM_COMMAND && LOWORD(wParam) == kBackButton) {
    EndDialog(page, kPageBack);
    return true;
  }
  bool cancel = message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == kCancelButton);
  if (!cancel) return false;
  // On No the page stays open, but true is still returned so the caller does not handle the
  // message again.
  if (ConfirmTerminate()) EndDialog(page, kPageCancelled);
  return true;
}

}  // namespace inst
