// What every wizard page shares: the frame applied when a page opens, the
// Back/Next and ExpressMode rules, and the cancel confirmation. A page's
// dialog procedure calls these and keeps its own rules in portable functions.
#pragma once

#include <windows.h>

namespace inst {

// Runs the template modally over the main window with param as the creation
// parameter; returns the dialog's result (the PageResult; 0 or -1 when the
// page could not be shown or created).
INT_PTR RunPage(const char* templateName, DLGPROC procedure, LPARAM param);

// Class icons (big and small) and the caption.
void ApplyPageFrame(HWND page);

// Back (102) enabled exactly when CurrentState differs from PreviousState,
// Next (103) exactly when CurrentState differs from NextState.
void ApplyBackNextRule(HWND page);

// In ExpressMode ends the page with Next at once; true when it did.
bool ApplyExpressRule(HWND page);

// What every page's buttons share, called first by each dialog procedure:
// Cancel (control 2, also Esc) and the close box ask "Terminate
// installation?" and end the page with 124 on Yes; Back (102) ends it with
// 102. True when message was one of these (handled, whatever the answer).
bool HandleFrameCommand(HWND page, UINT message, WPARAM wParam);

}  // namespace inst
