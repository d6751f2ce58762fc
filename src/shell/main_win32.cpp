// The installer's process entry: start-up and the background window.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "engine/payload_reader.h"
#include "format/header.h"
#include "engine/payload_check.h"
#include "engine/journal_marker.h"
#include "engine/record_file.h"
#include "platform/platform.h"
#include "core/exit_codes.h"
#include "core/install_state.h"
#include "core/log.h"
#include "core/product.h"
#include "shell/defaults.h"
#include "shell/dll_search.h"
#include "shell/main_window.h"
#include "shell/product_start.h"
#include "shell/uninstall.h"
#include "shell/unattended.h"
#include "core/command_line.h"
#include "core/reports.h"
#include "text/text.h"

namespace inst {

namespace {

constexpr char kClassName[] = "Install";
constexpr char kIconName[] = "icon";

struct IconMetrics {
  int width;
  int height;
};
IconMetrics g_iconMetrics;

void PaintBackground(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  if (paint.fErase) {
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    HGDIOBJ previous = SelectObject(dc, white);
    FillRect(dc, &client, white);
    SelectObject(dc, previous);
    DeleteObject(white);
    if (!g_install.ExpressMode && g_iconMetrics.width > 0 && g_iconMetrics.height > 0) {
      HICON icon = static_cast<HICON>(g_install.AppIcon);
      for (int y = FirstVisibleTile(client.bottom, g_iconMetrics.height); y < client.bottom;
           y += TileStep(g_iconMetrics.height)) {
        for (int x = FirstVisibleTile(client.right, g_iconMetrics.width); x < client.right;
             x += TileStep(g_iconMetrics.width)) {
          DrawIcon(dc, x, y, icon);
        }
      }
    }
  }
  char* banner = MakeBanner(g_install.Header);
  if (banner) {
    UINT format = DT_CENTER | DT_BOTTOM | DT_NOPREFIX;
    if (!g_install.ExpressMode) format |= DT_SINGLELINE;
    DrawTextA(dc, banner, -1, &client, format);
    FreeAndClear(&banner);
  }
  EndPaint(window, &paint);
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      g_iconMetrics.width = GetSystemMetrics(SM_CXICON);
      g_iconMetrics.height = GetSystemMetrics(SM_CYICON);
      break;
    case WM_PAINT:
      PaintBackground(window);
      break;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void ReadWorkArea() {
  RECT area;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
    g_install.WorkArea = {area.left, area.top, area.right, area.bottom};
    return;
  }
  HDC screen = GetDC(nullptr);
  g_install.WorkArea = {0, 0, GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES)};
  ReleaseDC(nullptr, screen);
}

bool CreateMainWindow(HINSTANCE instance, int showCommand) {
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_BYTEALIGNWINDOW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = static_cast<HICON>(g_install.AppIcon);
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassExA(&windowClass)) return false;

  const WorkRect& area = g_install.WorkArea;
  HWND window = CreateWindowExA(0, kClassName, ProductCaption(), WS_OVERLAPPEDWINDOW, area.left, area.top,
                                area.right - area.left, area.bottom - area.top, nullptr, nullptr, instance, nullptr);
  if (!window) return false;
  g_install.MainWindow = window;
  HICON icon = LoadIconA(instance, kIconName);
  SetClassLongPtrA(window, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
  SetClassLongPtrA(window, GCLP_HICONSM, reinterpret_cast<LONG_PTR>(icon));
  ShowWindow(window, showCommand);
  return true;
}

struct Arguments {
  int count;
  char** values;
};

int StartUp(HINSTANCE instance, int showCommand, Arguments arguments) {
  RestrictDllSearchToSystemFolder();
  SetPlatform(StubPlatform());
  if (RunSelfRemoval(arguments.count, arguments.values)) return 0;
  char tempFolder[kPathBufferSize] = "";
  const DWORD tempLength = GetTempPathA(kPathBufferSize, tempFolder);
  if (tempLength == 0 || tempLength >= kPathBufferSize) tempFolder[0] = '\0';
  BeginRun(arguments.count, arguments.values, tempFolder);
  SetJournalMarkerFolder(tempFolder);
  static char programPath[kPathBufferSize];
  GetModuleFileNameA(nullptr, programPath, kPathBufferSize);
  programPath[kPathBufferSize - 1] = '\0';
  // An uninstaller carries no distribution: nothing below is looked for.
  if (ParseCommandLine(arguments.count, arguments.values, Product()).uninstall) {
    RunUninstall(arguments.count, arguments.values, programPath, tempFolder);
  }

  GetWindowsDirectoryA(g_install.WindowsFolder, kPathBufferSize);
  GetSystemDirectoryA(g_install.SystemFolder, kPathBufferSize);
  g_install.Instance = instance;
  // A run that shows nothing makes no window at all, and so never starts the
  // display driver: its pages answer themselves (ExpressMode), its message
  // boxes go to the log, and it has no background window to draw on.
  if (g_install.RunMode != kRunNoWindow) {
    ReadWorkArea();
    InitCommonControlsLate();
    g_install.AppIcon = LoadIconA(instance, kIconName);
    if (!CreateMainWindow(instance, showCommand)) {
      // No desktop to make windows on: nothing else can be told.
      const int code = ExitCodeFor(Ending::kFailed);
      LogLine("end: failed, no window can be made (error %lu), exit code %d", GetLastError(), code);
      CloseLog();
      return code;
    }
  }

  g_install.ProgramFile = Sys().OpenRead(programPath);
  if (!g_install.ProgramFile) FatalError("Can't find attachments (err=1).");
  if (!IsAbsoluteProgramPath(programPath)) FatalError("Can't find attachments (err=2).");
  g_install.SourceDrive = static_cast<unsigned char>(programPath[0]);

  uint64_t entriesStart = LocateDistribution(g_install.ProgramFile, &g_install.Header, g_install.HeaderBytes);
  // The image before the header is the stub alone: the uninstaller's bytes.
  SetUninstallerSource(programPath, entriesStart - kHeaderSize);
  // The product's own description comes first; from here on every product
  // text, page and step is the product's.
  LoadProductDescription(&entriesStart);
  if (g_install.MainWindow) SetWindowTextA(static_cast<HWND>(g_install.MainWindow), ProductCaption());
  // Check first, then install: damage is reported before the first page.
  CheckDistributionWhole(entriesStart);
  if (g_install.Header.VolumeNumber != kSingleFileVolume) {
    // The payload lies on diskette volumes, which the volume reader opens itself.
    Sys().Close(g_install.ProgramFile);
    g_install.ProgramFile = nullptr;
    SetUninstallerSource(nullptr, 0);
  }
  ApplyDefaults(arguments.count, arguments.values);
  ApplyCommandLine(arguments.count, arguments.values);
  RunProductWizard();
}

}  // namespace

}  // namespace inst

// The C runtime's own start-up code is left out (it is a fifth of the stub's
// size): the stub has no static constructors, no TLS and no data imports, and
// msvcrt.dll initialises itself when it is loaded. The command line is split
// by msvcrt's __getmainargs, the same rules the runtime's start-up applies.
namespace {
struct StartupInfo {
  int newMode;
};
}  // namespace
extern "C" int __cdecl __getmainargs(int* count, char*** values, char*** environment, int expandWildcards,
                                     StartupInfo* info);

extern "C" void WinMainCRTStartup() {
  STARTUPINFOA startup{};
  GetStartupInfoA(&startup);
  const int showCommand = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
  inst::Arguments arguments{};
  char** environment = nullptr;
  StartupInfo info{};
  if (__getmainargs(&arguments.count, &arguments.values, &environment, 0, &info) != 0) arguments = {};
  ExitProcess(static_cast<UINT>(inst::StartUp(GetModuleHandleA(nullptr), showCommand, arguments)));
}
