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
#include "text/text.h"

namespace inst {

namespace {

constexpr int kBoxIds[kComponentBoxCount] = {107, 108, 109};
constexpr int kExplanation = 104;
constexpr int kHeading = 130;
constexpr int kBackButton = 102;
constexpr int kNextButton = 103;

// Text is a new heap text, freed here.
void SetControlText(HWND page, int id, char* text) {
  SetDlgItemTextA(page, id, text);
  FreeAndClear(&text);
}

void ShowBoxes(HWND page) {
  ComponentBox boxes[kComponentBoxCount];
  const ProductDescription& product = Product();
  ComponentBoxesFor(product, g_install, boxes);
  if (product.componentsHeading) SetControlText(page, kHeading, ExpandProductText(product.componentsHeading));
  for (int i = 0; i < kComponentBoxCount; ++i) {
    HWND box = GetDlgItem(page, kBoxIds[i]);
    if (boxes[i].label) SetControlText(page, kBoxIds[i], ComponentBoxText(boxes[i]));
    CheckDlgButton(page, kBoxIds[i], boxes[i].checked ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(box, boxes[i].enabled);
    ShowWindow(box, boxes[i].visible ? SW_SHOW : SW_HIDE);
    // A box tells when it gets the focus, so the text below can show its description.
    SetWindowLongA(box, GWL_STYLE, GetWindowLongA(box, GWL_STYLE) | BS_NOTIFY);
  }
  SetControlText(page, kExplanation, ComponentExplanation(product, ComponentBox{}));
}

// The box with the focus: its description, or the page's explanation, below the boxes.
void ShowExplanationFor(HWND page, int boxIndex) {
  ComponentBox boxes[kComponentBoxCount];
  ComponentBoxesFor(Product(), g_install, boxes);
  SetControlText(page, kExplanation, ComponentExplanation(Product(), boxes[boxIndex]));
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
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kNextButton:
          StoreBoxes(page);
          EndDialog(page, kPageNext);
          return TRUE;
        default:
          for (int i = 0; i < kComponentBoxCount; ++i) {
            if (LOWORD(wParam) == kBoxIds[i] && HIWORD(wParam) == BN_SETFOCUS) ShowExplanationFor(page, i);
          }
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

int RunComponentPage() { return static_cast<int>(RunPageUnlessExpress("INSTALLSELECT", ComponentPage, 0)); }

}  // namespace inst
