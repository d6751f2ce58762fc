// The component selection page (INSTALLSELECT): a box for each of the
// product's components (the sample's: where the DLLs go); the boxes' states
// become the component flags only on Next. Back is always enabled here.
#include <windows.h>

#include "core/install_state.h"
#include "core/page_result.h"
#include "core/product.h"
#include "pages/component_rules.h"
#include "pages/page_frame_win32.h"
#include "pages/pages.h"

namespace inst {

namespace {

constexpr int kBoxIds[kComponentBoxCount] = {107, 108, 109};
constexpr int kExplanation = 104;
constexpr int kHeading = 130;
constexpr int kBackButton = 102;
constexpr int kNextButton = 103;

void ShowBoxes(HWND page) {
  ComponentBox boxes[kComponentBoxCount];
  const ProductDescription& product = Product();
  ComponentBoxesFor(product, g_install, boxes);
  if (product.componentsHeading) SetDlgItemTextA(page, kHeading, product.componentsHeading);
  for (int i = 0; i < kComponentBoxCount; ++i) {
    HWND box = GetDlgItem(page, kBoxIds[i]);
    if (boxes[i].label) SetWindowTextA(box, boxes[i].label);
    CheckDlgButton(page, kBoxIds[i], boxes[i].checked ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(box, boxes[i].enabled);
    ShowWindow(box, boxes[i].visible ? SW_SHOW : SW_HIDE);
  }
  SetDlgItemTextA(page, kExplanation, product.componentsExplanation ? product.componentsExplanation : "");
}

void StoreBoxes(HWND page) {
  ComponentBox boxes[kComponentBoxCount];
  ComponentBoxesFor(Product(), g_install, boxes);
  for (int i = 0; i < kComponentBoxCount; ++i) {
    boxes[i].checked = IsDlgButtonChecked(page, kBoxIds[i]) == BST_CHECKED;
  }
  StoreComponentChoice(Product(), &g_install, boxes);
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
