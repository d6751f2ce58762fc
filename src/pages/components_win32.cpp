// The component selection page (INSTALLSELECT): two boxes for where the DLLs
// go; the boxes' states become the component flags only on Next. Back is
// always enabled here.
#include <windows.h>

#include "core/install_state.h"
#include "core/page_result.h"
#include "pages/component_rules.h"
#include "pages/page_frame_win32.h"
#include "pages/pages.h"

namespace inst {

namespace {

constexpr int kBoxIds[kComponentBoxCount] = {107, 108, 109};
constexpr int kExplanation = 104;
constexpr int kBackButton = 102;
constexpr int kNextButton = 103;

void ShowBoxes(HWND page) {
  ComponentBox boxes[kComponentBoxCount];
  ComponentBoxesFor(g_install, boxes);
  SetDlgItemTextA(page, kBoxIds[0], kComponentSdkText);
  SetDlgItemTextA(page, kBoxIds[1], kComponentSystemText);
  for (int i = 0; i < kComponentBoxCount; ++i) {
    HWND box = GetDlgItem(page, kBoxIds[i]);
    CheckDlgButton(page, kBoxIds[i], boxes[i].checked ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(box, boxes[i].enabled);
    ShowWindow(box, boxes[i].visible ? SW_SHOW : SW_HIDE);
  }
  SetDlgItemTextA(page, kExplanation, kComponentExplanation);
}

void StoreBoxes(HWND page) {
  ComponentBox boxes[kComponentBoxCount];
  ComponentBoxesFor(g_install, boxes);
  for (int i = 0; i < kComponentBoxCount; ++i) {
    boxes[i].checked = IsDlgButtonChecked(page, kBoxIds[i]) == BST_CHECKED;
  }
  StoreComponentChoice(&g_install, boxes);
}

INT_PTR CALLBACK ComponentPage(HWND page, UINT message, WPARAM wParam, LPARAM) {
  if (HandleFrameCommand(page, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      ApplyPageFrame(page);
      ShowBoxes(page);
      ApplyExpressRule(page);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kNextButton:
          StoreBoxes(page);
          EndDialog(page, kPageNext);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

int RunComponentPage() { return static_cast<int>(RunPage("INSTALLSELECT", ComponentPage, 0)); }

}  // namespace inst
