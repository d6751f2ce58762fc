// What every wizard page shares: the frame applied when a page opens, the
// Back/Next and ExpressMode rules, and the cancel confirmation. A page's
// dialog procedure calls these and keeps its own rules in portable functions.
//
// In ExpressMode a page that would take its defaults is not made at all: its
// step answers Next at once. A page's WM_INITDIALOG therefore only fills its
// controls; anything the step must do whether or not the page is shown
// happens before the page is run.
#pragma once

#include <windows.h>

namespace inst {

// Runs the template modally over the main window with param as the creation
// parameter; returns the dialog's result (the PageResult; 0 or -1 when the
// page could not be shown or created).
INT_PTR RunPage(const char* templateName, DLGPROC procedure, LPARAM param);

// True when pages that take their defaults answer Next without being made
// (ExpressMode: "Defaults" on the welcome form, or an unattended run).
bool ExpressAnswersPages();

// RunPage, except that under ExpressAnswersPages no page is made and the
// result is Next, the page's own state untouched.
INT_PTR RunPageUnlessExpress(const char* templateName, DLGPROC procedure, LPARAM param);

// Looks at the thread's own queue and leaves it as it is. A thread that has
// not looked at its queue for five seconds counts as hung, and its windows
// then show as "(Not Responding)" ghosts; a long step with no page open to
// pump (an express run over the background window) calls this instead.
void StayResponsive();

// Class icons (big and small) and the caption.
void ApplyPageFrame(HWND page);

// Back (102) enabled exactly when CurrentState differs from PreviousState,
// Next (103) exactly when CurrentState differs from NextState.
void ApplyBackNextRule(HWND page);

// What every page's buttons share, called first by each dialog procedure:
// Cancel (control 2, also Esc) and the close box ask "Terminate
// installation?" and end the page with 124 on Yes; Back (102) ends it with
// 102. True when message was one of these (handled, whatever the answer).
bool HandleFrameCommand(HWND page, UINT message, WPARAM wParam);

}  // namespace inst
