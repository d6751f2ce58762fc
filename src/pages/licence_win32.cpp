// The licence agreement page (INSTALLLICENSE): the agreement in a read-only
// box with a fixed-pitch font; Accept goes on, Save writes the agreement to a
// file of the user's choice. It has no Back and never goes on by itself.
#include <windows.h>
#include <commdlg.h>

#include <cstring>

#include "core/install_state.h"
#include "core/page_result.h"
#include "pages/agreement.h"
#include "pages/page_frame_win32.h"
#include "pages/pages.h"
#include "resource_ids.h"
#include "text/text.h"

namespace inst {

namespace {

constexpr int kAcceptButton = 1;
constexpr int kAgreementBox = 105;
constexpr int kPrintCommand = 106;  // no button of this template carries it
constexpr int kSaveButton = 123;

struct AgreementText {
  const char* bytes;  // in the loaded image; not terminated
  size_t size;
};

AgreementText LoadAgreement() {
  HMODULE module = static_cast<HMODULE>(g_install.Instance);
  HRSRC found = FindResourceA(module, INST_AGREEMENT_NAME, RT_RCDATA);
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return {"", 0};
  return {static_cast<const char*>(bytes), SizeofResource(module, found)};
}

void ShowAgreement(HWND page, const AgreementText& agreement) {
  char* text = static_cast<char*>(AllocOrEnd(agreement.size + 1));
  std::memcpy(text, agreement.bytes, agreement.size);
  text[agreement.size] = '\0';
  SetDlgItemTextA(page, kAgreementBox, text);
  FreeBlock(text);
}

void SaveAgreementAs(const AgreementText& agreement) {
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
  // A cancelled dialog or a file that cannot be written leaves the page as it was, silently.
  if (GetSaveFileNameA(&dialog)) SaveAgreement(path, agreement.bytes, agreement.size);
}

// Scrolled back to the first line whenever the page itself is drawn, with no
// selection showing.
void ShowFromTop(HWND page) {
  HWND box = GetDlgItem(page, kAgreementBox);
  SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  SendMessageA(box, EM_LINESCROLL, static_cast<WPARAM>(-1), -1000);
}

INT_PTR CALLBACK LicencePage(HWND page, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      ApplyPageFrame(page);
      HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_DONTCARE, nullptr);
      if (font != nullptr) SendDlgItemMessageA(page, kAgreementBox, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(font));
      ShowAgreement(page, LoadAgreement());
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
    case WM_CLOSE:
      return HandlePageCancel(page, message, wParam) ? TRUE : FALSE;
    case WM_COMMAND:
      if (HandlePageCancel(page, message, wParam)) return TRUE;
      switch (LOWORD(wParam)) {
        case kAcceptButton:
          EndDialog(page, kPageNext);
          return TRUE;
        case kSaveButton:
          SaveAgreementAs(LoadAgreement());
          return TRUE;
        case kPrintCommand: {
          const AgreementText agreement = LoadAgreement();
          PrintAgreement(agreement.bytes, agreement.size);
          return TRUE;
        }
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
