// The licence agreement page (INSTALLLICENSE): the agreement in a read-only
// box with a fixed-pitch font; Accept goes on, Save writes the agreement to a
// file of the user's choice. It has no Back and never goes on by itself.
#include <windows.h>
#include <commdlg.h>

#include <cstring>

#include "core/install_state.h"
#include "core/page_result.h"
#include "core/product.h"
#include "pages/agreement.h"
#include "pages/page_frame_win32.h"
#include "pages/pages.h"
#include "text/text.h"

namespace inst {

namespace {

constexpr int kAcceptButton = 1;
constexpr int kAgreementBox = 105;
constexpr int kPrintCommand = 106;  // no button of this template carries it
constexpr int kSaveButton = 123;

// The agreement's text while the page is open (one page at a time).
struct AgreementText {
  const char* bytes;  // the description's, kept for the whole run
  size_t size;
};
AgreementText g_agreement;

// The product's agreement: a description with a licence page always has one.
void LoadAgreement() {
  g_agreement.bytes = Product().licence;
  g_agreement.size = std::strlen(g_agreement.bytes);
}

void SaveAgreementAs() {
  char path[kPathBufferSize] = "";
  OPENFILENAMEA dialog;
  std::memset(&dialog, 0, sizeof dialog);
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = static_cast<HWND>(g_install.MainWindow);
  dialog.lpstrFilter = "Text Files (*.txt)\0*.txt\0All Files (*.*)\0*.*\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = path;
  dialog.nMaxFile = sizeof path;
  dialog.lpstrTitle = "Save License Agreement";
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  // The dialog library is loaded when first needed, never imported: it
  // brings the common controls, whose start-up loads libraries by name, and
  // start-up must have closed the installer's folder to those first. A
  // cancelled dialog, a missing library or a file that cannot be written
  // leaves the page as it was, silently.
  using SaveDialogFn = BOOL(WINAPI*)(OPENFILENAMEA*);
  HMODULE dialogs = LoadLibraryA("comdlg32.dll");
  auto saveDialog = dialogs ? reinterpret_cast<SaveDialogFn>(reinterpret_cast<void*>(
                                  GetProcAddress(dialogs, "GetSaveFileNameA")))
                            : nullptr;
  if (saveDialog && saveDialog(&dialog)) SaveAgreement(path, g_agreement.bytes, g_agreement.size);
}

// Scrolled back to the first line whenever the page itself is drawn, with no
// selection showing.
void ShowFromTop(HWND page) {
  HWND box = GetDlgItem(page, kAgreementBox);
  SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  SendMessageA(box, EM_LINESCROLL, static_cast<WPARAM>(-1), -1000);
}

INT_PTR CALLBACK LicencePage(HWND page, UINT message, WPARAM wParam, LPARAM) {
  if (HandleFrameCommand(page, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      ApplyPageFrame(page);
      HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_DONTCARE, nullptr);
      if (font != nullptr) SendDlgItemMessageA(page, kAgreementBox, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(font));
      LoadAgreement();
      SetDlgItemTextA(page, kAgreementBox, g_agreement.bytes);
      SendDlgItemMessageA(page, kAgreementBox, EM_SETSEL, static_cast<WPARAM>(-1), 0);
      return TRUE;
    }
    case WM_PAINT:
      ShowFromTop(page);
      return FALSE;
    case WM_DESTROY: {
      HFONT font = reinterpret_cast<HFONT>(GetWindowLongPtrA(page, DWLP_USER));
      if (font != nullptr) DeleteObject(font);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kAcceptButton:
          EndDialog(page, kPageNext);
          return TRUE;
        case kSaveButton:
          SaveAgreementAs();
          return TRUE;
        case kPrintCommand:
          PrintAgreement(g_agreement.bytes, g_agreement.size);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

int RunLicencePage() { return static_cast<int>(RunPage("INSTALLLICENSE", LicencePage, 0)); }

}  // namespace inst
