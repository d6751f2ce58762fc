// The progress page on Win32: a modeless INSTALLFILES page over the main
// window. Only the pump services it, so it advances per item. In ExpressMode
// no page is made; the pump draws the background window's progress line.
#include <windows.h>
#include <commctrl.h>

#include <cstdlib>

#include "core/install_state.h"
#include "core/page_result.h"
#include "core/reports.h"
#include "pages/page_frame_win32.h"
#include "shell/progress.h"

namespace inst {

namespace {

constexpr int kCaptionText = 104;
constexpr int kBackButton = 102;
constexpr int kNextButton = 103;
constexpr int kCancelButton = 2;
constexpr int kBarRange = 1000;

HWND g_page;           // the open page, or null
bool g_progressOpen;   // between OpenProgressPage and CloseProgressPage, page or not

HWND MakeControl(HWND page, const char* windowClass, DWORD style, const ControlBox& box) {
  return CreateWindowExA(0, windowClass, "", WS_CHILD | WS_VISIBLE | style, box.x, box.y, box.width, box.height,
                         page, nullptr, static_cast<HINSTANCE>(g_install.Instance), nullptr);
}

void AddProgressControls(HWND page) {
  RECT client;
  GetClientRect(page, &client);
  ProgressLayout layout =
      LayOutProgressControls(client.left, client.right, client.bottom, GetSystemMetrics(SM_CYVSCROLL));
  HWND bytesBar = MakeControl(page, PROGRESS_CLASSA, PBS_SMOOTH, layout.bytesBar);
  HWND countBar = MakeControl(page, PROGRESS_CLASSA, PBS_SMOOTH, layout.countBar);
  HWND fileName = MakeControl(page, "EDIT", ES_READONLY | ES_CENTER, layout.fileName);
  SendMessageA(bytesBar, PBM_SETRANGE, 0, MAKELPARAM(0, kBarRange));
  SendMessageA(countBar, PBM_SETRANGE, 0, MAKELPARAM(0, kBarRange));
  g_install.ProgressBytesBar = bytesBar;
  g_install.ProgressCountBar = countBar;
  g_install.ProgressFileName = fileName;
}

INT_PTR CALLBACK ProgressPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      ApplyPageFrame(page);
      EnableWindow(GetDlgItem(page, kBackButton), FALSE);
      EnableWindow(GetDlgItem(page, kNextButton), FALSE);
      SetDlgItemTextA(page, kCaptionText, reinterpret_cast<const char*>(lParam));
      AddProgressControls(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != kCancelButton) break;
      [[fallthrough]];
    case WM_CLOSE:
      // The work is not modal: a confirmed cancel ends the process here.
      if (ConfirmTerminate()) CancelExit();
      return TRUE;
    default:
      break;
  }
  return FALSE;
}

void DrawInstallingLine() {
  HWND main = static_cast<HWND>(g_install.MainWindow);
  HDC dc = GetDC(main);
  int draws[5];
  for (int& draw : draws) draw = std::rand();
  InstallingLine line = PlaceInstallingLine(draws, g_install.WorkArea);
  RECT box = {line.box.left, line.box.top, line.box.right, line.box.bottom};
  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(line.red, line.green, line.blue));
  DrawTextA(dc, " . . . Installing . . . ", -1, &box, 0);
  ReleaseDC(main, dc);
}

}  // namespace

void OpenProgressPage(const char* caption) {
  CloseProgressPage();
  g_progressOpen = true;
  if (ExpressAnswersPages()) return;
  g_page = CreateDialogParamA(static_cast<HINSTANCE>(g_install.Instance), "INSTALLFILES",
                              static_cast<HWND>(g_install.MainWindow), ProgressPageProc,
                              reinterpret_cast<LPARAM>(caption));
  // The template is not visible by itself.
  if (g_page) ShowWindow(g_page, SW_SHOWNORMAL);
}

void ShowProgressItem(const char* name) {
  if (g_page) SetWindowTextA(static_cast<HWND>(g_install.ProgressFileName), name);
}

void SetProgressCount(int permille) {
  if (g_page) SendMessageA(static_cast<HWND>(g_install.ProgressCountBar), PBM_SETPOS, permille, 0);
}

void SetProgressBytes(int permille) {
  if (g_page) SendMessageA(static_cast<HWND>(g_install.ProgressBytesBar), PBM_SETPOS, permille, 0);
}

void PumpProgressPage() {
  if (!g_progressOpen) return;
  // Only the page's messages: a null filter would take the background
  // window's messages (and a quit) as well.
  MSG message;
  while (g_page && PeekMessageA(&message, g_page, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  if (!g_page) StayResponsive();
  // A run that shows nothing has no background window to draw on.
  if (ExpressAnswersPages() && g_install.MainWindow) DrawInstallingLine();
}

void CloseProgressPage() {
  g_progressOpen = false;
  if (!g_page) return;
  DestroyWindow(g_page);
  g_page = nullptr;
}

}  // namespace inst
