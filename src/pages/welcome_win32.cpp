// The welcome step: a message page, or the INSTALLHELLO form that also asks
// for "Defaults" or "Custom".
#include <windows.h>

#include "core/install_state.h"
#include "core/page_result.h"
#include "pages/page_frame_win32.h"
#include "pages/pages.h"
#include "pages/welcome.h"
#include "text/text.h"

namespace inst {

namespace {

constexpr int kPageText = 104;
constexpr int kDefaultsChoice = 134;
constexpr int kCustomChoice = 135;

// lParam is the welcome text that WelcomeStep passes in; this procedure reads it only during
// WM_INITDIALOG.
INT_PTR CALLBACK ChoicePageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HandleFrameCommand(page, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ApplyPageFrame(page);
      SetDlgItemTextA(page, kPageText, reinterpret_cast<const char*>(lParam));
      ApplyBackNextRule(page);
      SetDlgItemTextA(page, kDefaultsChoice, "Select default installation?");
      SetDlgItemTextA(page, kCustomChoice, "Select custom installation?");
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kPageNext) {
        // BM_GETCHECK answers 1 for a checked button, 0 for unchecked and 2 for indeterminate, so
        // only a checked Defaults button yields 1.
        int check = static_cast<int>(SendDlgItemMessageA(page, kDefaultsChoice, BM_GETCHECK, 0, 0));
        // ExpressMode is written only on Next, so Back or a confirmed cancel leaves it unchanged.
        g_install.ExpressMode = ExpressModeFromChoice(check);
        EndDialog(page, kPageNext);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

}  // namespace

int WelcomeStep(WelcomeForm form) {
  char* text = MakeWelcomeText();
  const LPARAM param = reinterpret_cast<LPARAM>(text);
  // When ExpressMode is already 1, neither form is shown and the step answers Next, because
  // ShowMessagePage also goes through RunPageUnlessExpress.
  int result = form == kWelcomeChoice ? static_cast<int>(RunPageUnlessExpress("INSTALLHELLO", ChoicePageProc, param))
                                      : ShowMessagePage(kBackNextPage, text);
  // Freed only after the modal page has returned, once nothing can still read it.
  FreeAndClear(&text);
  return result;
}

}  // namespace inst
