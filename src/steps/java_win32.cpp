// The Java runtime choice: the JAVASELECT page over the flags the step works
// out. Its three boxes act as one group that may be left empty; the third
// option leaves only Cancel.
#include <windows.h>

#include "core/install_state.h"
#include "core/page_result.h"
#include "pages/page_frame_win32.h"
#include "steps/java.h"

namespace inst {

namespace {

// Control IDs of the page. kBoxes[i], kTexts[i] and the note are set from the matching fields of
// the page texts.
constexpr int kHeading = 130;
constexpr int kBoxes[3] = {107, 108, 109};
constexpr int kTexts[3] = {104, 120, 128};
constexpr int kNote = 131;
constexpr int kBackButton = 102;
constexpr int kNextButton = 103;

// The last value from JavaChoice, written only by UpdateChoice and read by the Next handler.
int g_choice = 0;

// Called after every box change, so g_choice and the Next button's state always come from the same
// three box states.
void UpdateChoice(HWND page) {
  g_choice = JavaChoice(IsDlgButtonChecked(page, kBoxes[0]) == BST_CHECKED,
                        IsDlgButtonChecked(page, kBoxes[1]) == BST_CHECKED,
                        IsDlgButtonChecked(page, kBoxes[2]) == BST_CHECKED);
  EnableWindow(GetDlgItem(page, kNextButton), JavaNextEnabled(g_choice));
}

void Open(HWND page, uint32_t flags) {
  ApplyPageFrame(page);
  // Both buttons start disabled; only UpdateChoice at the end can enable Next again.
  EnableWindow(GetDlgItem(page, kBackButton), FALSE);
  EnableWindow(GetDlgItem(page, kNextButton), FALSE);
  for (int box : kBoxes) CheckDlgButton(page, box, BST_UNCHECKED);
  JavaPageTexts texts = MakeJavaPageTexts(flags);
  // Without a heading the resource's own texts stay. The texts are freed either way.
  if (texts.heading) {
    SetDlgItemTextA(page, kHeading, texts.heading);
    if (texts.first) SetDlgItemTextA(page, kTexts[0], texts.first);
    if (texts.second) SetDlgItemTextA(page, kTexts[1], texts.second);
    if (texts.third) SetDlgItemTextA(page, kTexts[2], texts.third);
    if (texts.note) SetDlgItemTextA(page, kNote, texts.note);
    if (texts.hideFirst) ShowWindow(GetDlgItem(page, kBoxes[0]), SW_HIDE);
    if (texts.hideThird) ShowWindow(GetDlgItem(page, kBoxes[2]), SW_HIDE);
    if (texts.hideNote) ShowWindow(GetDlgItem(page, kNote), SW_HIDE);
    // This pre-check counts only because UpdateChoice runs afterwards.
    if (texts.checkFirst) CheckDlgButton(page, kBoxes[0], BST_CHECKED);
  }
  FreeJavaPageTexts(&texts);
  UpdateChoice(page);
}

INT_PTR CALLBACK JavaPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  // Frame commands are handled before the page's own messages.
  if (HandleFrameCommand(page, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      Open(page, static_cast<uint32_t>(lParam));
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      // A box click clears the other two boxes. The clicked box keeps whatever state the click
      // gave it, so at most one stays checked.
      for (int i = 0; i < 3; ++i) {
        if (id != kBoxes[i]) continue;
        for (int j = 0; j < 3; ++j) {
          if (j != i) CheckDlgButton(page, kBoxes[j], BST_UNCHECKED);
        }
        UpdateChoice(page);
        return TRUE;
      }
      if (id == kNextButton) {
        // With no choice, Next is swallowed and the page stays open.
        if (g_choice == 0) return TRUE;
        // The second option (value 2) deselects component 1 before the page closes.
        if (g_choice == 2) g_install.ComponentSelected[1] = 0;
        EndDialog(page, kPageNext);
        return TRUE;
      }
      // Other commands return FALSE so the dialog's default handling sees them.
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int SelectJavaRuntime() {
  JavaFindings findings = FindJava(g_install.DestFolders[0]);
  JavaDecision decision = DecideJava(GatherWindowsFacts(), g_install.Header.JavaRuntimeText, findings);
  // With no page to show, the step moves on and leaves the component selection as it was.
  if (!decision.showPage) return kPageNext;
  // Express installs take the first option, which deselects nothing.
  return static_cast<int>(RunPageUnlessExpress("JAVASELECT", JavaPage, static_cast<LPARAM>(decision.flags)));
}

}  // namespace inst
