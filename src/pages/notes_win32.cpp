// The notes page (INSTALLREADME): the files are installed; the notes files
// open on request, as often as the user asks.
#include <windows.h>

#include "core/install_state.h"
#include "core/page_result.h"
#include "pages/notes.h"
#include "pages/page_frame_win32.h"
#include "pages/pages.h"
#include "text/text.h"

namespace inst {

namespace {

constexpr int kPageText = 104;
constexpr int kBrowseNotes = 112;

// The frame's Back, Cancel and close-box handling runs first, so this procedure only sees the
// page's own controls.
INT_PTR CALLBACK NotesPageProc(HWND page, UINT message, WPARAM wParam, LPARAM) {
  if (HandleFrameCommand(page, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ApplyPageFrame(page);
      ApplyBackNextRule(page);
      {
        // SetDlgItemTextA copies the text into the control, so the heap text can be freed right
        // after.
        char* text = MakeNotesText();
        SetDlgItemTextA(page, kPageText, text);
        FreeAndClear(&text);
      }
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kBrowseNotes:
          // Opens the files from DestFolders[0] and returns without ending the dialog, so the user
          // can open them again.
          OpenNotesFiles(g_install.DestFolders[0], g_install.MainWindow);
          return TRUE;
        case kPageNext:
          EndDialog(page, kPageNext);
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

int RunNotesPage() {
  // When component 0 is not selected, the page is never created and the step answers Next.
  if (g_install.ComponentSelected[0] == 0) return kPageNext;
  return static_cast<int>(RunPageUnlessExpress("INSTALLREADME", NotesPageProc, 0));
}

}  // namespace inst
