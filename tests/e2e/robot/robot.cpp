// The end-to-end test robot: a Win32 console program run in the same Wine
// prefix (or Windows session) as the installer. It finds top-level windows by
// caption and class, reads their controls, presses buttons, types, picks list
// entries, sends keys and closes windows, reads shortcut files through the
// shell's link object, and prints one line per fact so that a shell script can
// grep the result.
//
//   robot list
//   robot wait      [QUERY]
//   robot wait-gone [QUERY]
//   robot dump      [QUERY]           the window, its page template, its controls
//   robot page      [QUERY]           dump of a page: class #32770 by default
//   robot message   [QUERY]           (class #32770)
//   robot click     [QUERY] (--button TEXT | --id N)
//   robot close     [QUERY]           WM_CLOSE to the window
//   robot close-box [QUERY]           WM_SYSCOMMAND SC_CLOSE, as the close box sends it
//   robot key       [QUERY] --key esc|enter|tab|space
//   robot set-text  [QUERY] --id N --text TEXT
//   robot select    [QUERY] --id N (--index I | --prefix TEXT)
//   robot shortcut  --file PATH       one shortcut file
//   robot shortcuts --folder PATH     every *.lnk in a folder
//   robot facts                       what the prefix says about itself
//   robot resume    --tid N           lets a thread go that "page --suspend 1" stopped
//   robot COMMAND ... --then COMMAND ...   runs the next when the one before succeeded
//   robot serve                       takes command lines on its input (see Serve)
//
// QUERY: [--caption TEXT] [--class NAME] [--timeout MS] [--has-button TEXT]
//        [--has-id N] [--template NAME] [--hwnd 0xH] [--not-hwnd 0xH]
// dump and page also take --suspend 1, for a page that lives only a moment (a
// progress page): the window's thread is stopped (SuspendThread) as soon as
// the page is up and drawn, so that it stays for its checks and screenshot,
// and its controls are listed with what the system keeps of them.
// wait takes it too, for a page whose thread answers no messages: the thread
// is stopped a moment after the window is found, without a dump.
// The caption defaults to the installer's "ZAMO(R) Software Installation",
// or to the environment's ROBOT_CAPTION (an installer whose product names its
// own); "--caption ''" (empty) matches any caption. --has-button keeps windows with
// such a button, --has-id windows with a control of that id, --template those
// whose controls make that page template (below), --not-hwnd leaves one window
// out (the page that was just left, while it is still going away), --hwnd
// takes only that one (whatever its caption, unless --caption is given). Only
// visible windows count. The option --ansi (anywhere) reads texts through the
// ANSI functions (WM_GETTEXT A, IShellLinkA) instead of the UTF-16 ones.
//
// Texts are printed in UTF-8, escaped on one line: '\\' -> "\\\\", newline ->
// "\\n", carriage return -> "\\r", tab -> "\\t", other control bytes -> "\\xHH".
// In --ansi mode the bytes of the ANSI text are printed as they are.
//
// Output lines (the hwnd is hexadecimal, the text is always last):
//   WINDOW hwnd=0x... pid=N class=NAME rect=L,T,R,B client=L,T,R,B text=TEXT
//                                     (both rectangles in screen coordinates)
//   PAGE template=NAME                (dump and page of a dialog: INSTALLBACKNEXT,
//                                     INSTALLYESNO, INSTALLHELLO, INSTALLLICENSE,
//                                     INSTALLSELECT, INSTALLDIRECTORY, INSTALLREADME,
//                                     INSTALLDIRECTORY2, INSTALLDIRECTORY3, JAVASELECT,
//                                     INSTALLFILES, MESSAGEBOX or unknown)
//   FOCUS id=N                        (the control with the keyboard focus; 0: none)
//   CONTROL hwnd=0x... id=N class=NAME style=0x... visible=0|1 enabled=0|1 [checked=0|1|2]
//           [count=N selected=N] [pos=N] text=TEXT
//                                     (checked: buttons, BM_GETCHECK; count and
//                                     selected: list boxes, -1 for none; pos:
//                                     progress bars)
//   ITEM id=N index=I selected=0|1 data=N text=TEXT   (after a list box's CONTROL line)
//   MESSAGE text=TEXT                 (the text of a message box)
//   CLICKED id=N text=TEXT            (BM_CLICK was posted to an enabled button)
//   KEY key=NAME focus=N              (key down and up were posted to the focus control)
//   SET id=N text=TEXT                (WM_SETTEXT was answered; an edit control
//                                     tells its parent with EN_CHANGE itself)
//   SELECTED id=N index=I text=TEXT   (LB_SETCURSEL, then LBN_SELCHANGE to the parent)
//   CLOSED hwnd=0x...                 (WM_CLOSE or SC_CLOSE was posted)
//   SUSPENDED tid=N visible=0|1       (dump --suspend 1: the thread is stopped)
//   RESUMED tid=N
//   SHORTCUT file=NAME target=T arguments=A workdir=W description=D icon=I,N
//   FACT name=VALUE                   (admin, windows, system, program_files,
//                                      common_programs, user_programs,
//                                      windows_folder, user, user_desktop,
//                                      common_desktop, documents)
//   GONE
//   TIMEOUT what=...                  exit code 1
//   ERROR ...                         exit code 2 (bad use or a missing control)
//
// Presses, keys and closes are posted, never sent, so a button that opens a
// message box or a window that runs a modal loop never blocks the robot
// (set-text and the list selection are sent under a time limit: only a sent
// message carries its text across, and the page must have taken the selection
// before it hears of it). Texts of controls are read with WM_GETTEXT under a
// time limit: the system marshals that message between processes, and a busy
// installer cannot hang the robot.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr wchar_t kDefaultCaption[] = L"ZAMO(R) Software Installation";
constexpr wchar_t kDialogClass[] = L"#32770";
constexpr DWORD kDefaultTimeoutMs = 20000;
constexpr DWORD kPollMs = 20;
constexpr DWORD kHoldPollMs = 5;     // dump --suspend: a page may live for a quarter of a second
constexpr DWORD kHoldSettleMs = 20;  // dump --suspend: from a page seen drawn to its hold
constexpr UINT kTextTimeoutMs = 3000;
constexpr DWORD kSettleMs = 300;  // wait --suspend: time for a found page to be drawn
constexpr int kTextSize = 16384;
// The message box keeps its text in a static control of this id.
constexpr int kMessageBoxTextId = 0xFFFF;

bool gAnsi = false;  // --ansi: read texts through the ANSI functions

// The robot's own short waits (a text request, the moment a found page gets
// to be drawn, a message box's text) follow the command's --timeout, so that
// a harness that scales its timeouts for a slow route scales these too; never
// below what a run at full speed needs.
DWORD gTextTimeoutMs = kTextTimeoutMs;
DWORD gSettleMs = kSettleMs;

void FollowTimeout(DWORD timeoutMs) {
  gTextTimeoutMs = timeoutMs / 10 > kTextTimeoutMs ? timeoutMs / 10 : kTextTimeoutMs;
  gSettleMs = timeoutMs / 100 > kSettleMs ? timeoutMs / 100 : kSettleMs;
}

const wchar_t* DefaultCaption() {
  static const wchar_t* const caption = [] {
    const wchar_t* given = _wgetenv(L"ROBOT_CAPTION");
    return given && *given ? given : kDefaultCaption;
  }();
  return caption;
}

struct Query {
  const wchar_t* caption = DefaultCaption();
  bool captionGiven = false;  // with --hwnd and no --caption, any caption
  const wchar_t* className = nullptr;  // null: any class
  DWORD timeoutMs = kDefaultTimeoutMs;
  const wchar_t* buttonText = nullptr;
  long id = -1;
  const wchar_t* newText = nullptr;  // set-text
  const wchar_t* hasButton = nullptr;
  long hasId = -1;
  const wchar_t* templateName = nullptr;
  HWND window = nullptr;     // only this window
  HWND notWindow = nullptr;  // any window but this one
  bool suspend = false;      // page: stop the window's thread after the dump
  DWORD thread = 0;          // resume
  long index = -1;                 // select
  const wchar_t* prefix = nullptr;  // select
  const wchar_t* key = nullptr;
  const wchar_t* file = nullptr;
  const wchar_t* folder = nullptr;
};

// ---------------------------------------------------------------- output

void PutEscapedByte(unsigned char c) {
  switch (c) {
    case '\\': std::fputs("\\\\", stdout); break;
    case '\n': std::fputs("\\n", stdout); break;
    case '\r': std::fputs("\\r", stdout); break;
    case '\t': std::fputs("\\t", stdout); break;
    default:
      if (c < 0x20 || c == 0x7F) std::printf("\\x%02X", c);
      else std::fputc(c, stdout);
  }
}

void PrintEscapedBytes(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    PutEscapedByte(*p);
  }
}

// UTF-16 to UTF-8, escaped so that it stays on one line and compares exactly.
void PrintEscaped(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return;
  char* utf8 = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
  if (!utf8) return;
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, size, nullptr, nullptr);
  PrintEscapedBytes(utf8);
  std::free(utf8);
}

void PrintHwnd(const char* label, HWND window) {
  std::printf("%s0x%llX", label, static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
}

// ---------------------------------------------------------------- reading

// A text as the robot prints it: UTF-16, or in --ansi mode the ANSI bytes
// carried in a wide buffer one byte per unit (printed back byte for byte).
struct Text {
  wchar_t wide[kTextSize];
  char ansi[kTextSize];
  void Print() const {
    if (gAnsi) PrintEscapedBytes(ansi);
    else PrintEscaped(wide);
  }
};

// Set while the robot lists a window whose thread it holds (wait and dump
// with --suspend): the held windows are asked nothing.
bool gHeld = false;

// The text the system keeps for a window of another process (what its last
// WM_SETTEXT stored); it needs no answer from the owning thread.
void ReadStoredText(HWND window, Text* text) {
  if (gAnsi) {
    if (GetWindowTextA(window, text->ansi, kTextSize) <= 0) text->ansi[0] = '\0';
    MultiByteToWideChar(CP_ACP, 0, text->ansi, -1, text->wide, kTextSize);
  } else if (GetWindowTextW(window, text->wide, kTextSize) <= 0) {
    text->wide[0] = L'\0';
  }
}

// A message sent under the text time limit (ANSI or UTF-16). A thread that
// has not looked at its messages for a while counts as hung, and the send
// then fails at once (SMTO_ABORTIFHUNG): on a loaded machine or under
// emulation a busy installer looks like that for a moment, so the send is
// tried again until the time limit has passed.
bool SendPatiently(bool ansi, HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
  const DWORD start = GetTickCount();
  for (;;) {
    const LRESULT answered =
        ansi ? SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, gTextTimeoutMs, result)
             : SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, gTextTimeoutMs, result);
    if (answered) return true;
    if (GetTickCount() - start >= gTextTimeoutMs || !IsWindow(window)) return false;
    Sleep(kPollMs);
  }
}

// The window's text through WM_GETTEXT (which works across processes), empty
// on failure or when the owner does not answer in time.
void ReadText(HWND window, Text* text) {
  text->wide[0] = L'\0';
  text->ansi[0] = '\0';
  if (gHeld) {
    ReadStoredText(window, text);
    return;
  }
  DWORD_PTR copied = 0;
  if (gAnsi) {
    if (!SendPatiently(true, window, WM_GETTEXT, kTextSize, reinterpret_cast<LPARAM>(text->ansi), &copied)) {
      text->ansi[0] = '\0';
    }
    text->ansi[kTextSize - 1] = '\0';
    MultiByteToWideChar(CP_ACP, 0, text->ansi, -1, text->wide, kTextSize);
  } else {
    if (!SendPatiently(false, window, WM_GETTEXT, kTextSize, reinterpret_cast<LPARAM>(text->wide), &copied)) {
      text->wide[0] = L'\0';
    }
    text->wide[kTextSize - 1] = L'\0';
  }
}

void ReadClass(HWND window, wchar_t* buffer, int size) {
  if (GetClassNameW(window, buffer, size) == 0) buffer[0] = L'\0';
}

bool ClassIs(HWND window, const wchar_t* name) {
  wchar_t cls[256];
  ReadClass(window, cls, 256);
  return lstrcmpiW(cls, name) == 0;
}

// A button's text without the '&' that marks its access key ("&Next >" -> "Next >").
void StripAccessMarks(const wchar_t* text, wchar_t* out, size_t size) {
  size_t n = 0;
  for (const wchar_t* p = text; *p && n + 1 < size; ++p) {
    if (*p == L'&') {
      if (p[1] == L'&') ++p;  // "&&" stands for one '&'
      else continue;
    }
    out[n++] = *p;
  }
  out[n] = L'\0';
}

DWORD_PTR SendTimed(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool* ok) {
  DWORD_PTR result = 0;
  const bool answered = SendPatiently(false, window, message, wParam, lParam, &result);
  if (ok) *ok = answered;
  return answered ? result : 0;
}

// ---------------------------------------------------------------- finding

struct ChildSearch {
  const wchar_t* buttonText;  // a button with this text, or
  long id;                    // a control with this id
  HWND found;
};

BOOL CALLBACK FindChild(HWND child, LPARAM param) {
  ChildSearch* search = reinterpret_cast<ChildSearch*>(param);
  if (search->id >= 0) {
    if (GetDlgCtrlID(child) == search->id) {
      search->found = child;
      return FALSE;
    }
    return TRUE;
  }
  if (!ClassIs(child, L"Button")) return TRUE;
  static Text text;
  wchar_t plain[kTextSize];
  ReadText(child, &text);
  StripAccessMarks(text.wide, plain, kTextSize);
  if (std::wcscmp(plain, search->buttonText) == 0 || std::wcscmp(text.wide, search->buttonText) == 0) {
    search->found = child;
    return FALSE;
  }
  return TRUE;
}

HWND FindButtonByText(HWND window, const wchar_t* text) {
  ChildSearch search{text, -1, nullptr};
  EnumChildWindows(window, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FindControlById(HWND window, long id) {
  ChildSearch search{nullptr, id, nullptr};
  EnumChildWindows(window, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The page template a dialog was made from, told by the ids of its controls.
const char* IdentifyTemplate(HWND window) {
  if (!ClassIs(window, kDialogClass)) return nullptr;
  auto has = [window](long id) { return FindControlById(window, id) != nullptr; };
  struct ProgressSearch {
    static BOOL CALLBACK Find(HWND child, LPARAM param) {
      if (ClassIs(child, L"msctls_progress32")) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
      }
      return TRUE;
    }
  };
  bool progress = false;
  EnumChildWindows(window, ProgressSearch::Find, reinterpret_cast<LPARAM>(&progress));
  if (progress) return "INSTALLFILES";
  if (has(105) && has(123)) return "INSTALLLICENSE";
  if (has(100) && has(101)) return "INSTALLDIRECTORY";
  if (has(120) && has(128) && has(131)) return "JAVASELECT";
  if (has(107) && has(108) && has(130)) return "INSTALLSELECT";
  if (has(134) && has(135)) return "INSTALLHELLO";
  if (has(101) && has(112)) return "INSTALLDIRECTORY2";
  if (has(101) && has(104)) return "INSTALLDIRECTORY3";
  if (has(104) && has(112)) return "INSTALLREADME";
  if (has(104) && has(6) && has(7)) return "INSTALLYESNO";
  if (has(104) && has(102) && has(103) && has(2)) return "INSTALLBACKNEXT";
  // Pages name their unnumbered statics -1 too; only a message box has no 104.
  if (has(kMessageBoxTextId)) return "MESSAGEBOX";
  return "unknown";
}

bool Matches(HWND window, const Query& query) {
  if (!IsWindowVisible(window)) return false;
  if (window == query.notWindow) return false;
  if (query.window && window != query.window) return false;
  if (query.className && !ClassIs(window, query.className)) return false;
  if (query.caption[0] != L'\0' && (query.captionGiven || !query.window)) {
    // Top-level captions are stored by the system, so GetWindowText needs no
    // answer from the owning thread.
    wchar_t text[1024];
    if (GetWindowTextW(window, text, 1024) <= 0) return false;
    if (std::wcscmp(text, query.caption) != 0) return false;
  }
  if (query.hasButton && !FindButtonByText(window, query.hasButton)) return false;
  if (query.hasId >= 0 && !FindControlById(window, query.hasId)) return false;
  if (query.templateName) {
    const char* name = IdentifyTemplate(window);
    if (!name) return false;
    wchar_t wide[64];
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 64);
    if (std::wcscmp(wide, query.templateName) != 0) return false;
  }
  return true;
}

struct FindContext {
  const Query* query;
  HWND found;
};

BOOL CALLBACK FindTopLevel(HWND window, LPARAM param) {
  FindContext* context = reinterpret_cast<FindContext*>(param);
  if (Matches(window, *context->query)) {
    context->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindWindowNow(const Query& query) {
  FindContext context{&query, nullptr};
  EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&context));
  return context.found;
}

// Polls until a matching window is visible; null after the timeout.
HWND WaitForWindow(const Query& query) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND window = FindWindowNow(query);
    if (window) return window;
    if (GetTickCount() - start >= query.timeoutMs) return nullptr;
    Sleep(kPollMs);
  }
}

void PrintTimeout(const Query& query) {
  std::printf("TIMEOUT what=caption:");
  PrintEscaped(query.caption);
  std::printf(" class:");
  if (query.className) PrintEscaped(query.className);
  else std::printf("*");
  if (query.hasButton) {
    std::printf(" has-button:");
    PrintEscaped(query.hasButton);
  }
  if (query.hasId >= 0) std::printf(" has-id:%ld", query.hasId);
  if (query.templateName) {
    std::printf(" template:");
    PrintEscaped(query.templateName);
  }
  std::printf(" after=%lums\n", static_cast<unsigned long>(query.timeoutMs));
}

// Waits for the query's window; prints TIMEOUT and gives null when none came.
HWND WaitOrReport(const Query& query) {
  HWND window = WaitForWindow(query);
  if (!window) PrintTimeout(query);
  return window;
}

// ---------------------------------------------------------------- printing

void PrintWindowLine(HWND window) {
  wchar_t cls[256];
  wchar_t caption[1024];
  ReadClass(window, cls, 256);
  if (GetWindowTextW(window, caption, 1024) <= 0) caption[0] = L'\0';
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  RECT rect{};
  GetWindowRect(window, &rect);
  // The client area in screen coordinates, for cropping screenshots.
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
  PrintHwnd("WINDOW hwnd=", window);
  std::printf(" pid=%lu class=", static_cast<unsigned long>(pid));
  PrintEscaped(cls);
  std::printf(" rect=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld text=", rect.left, rect.top, rect.right,
              rect.bottom, client.left, client.top, client.right, client.bottom);
  PrintEscaped(caption);
  std::fputc('\n', stdout);
}

void PrintListItems(HWND list, int id, int count, int selected) {
  for (int i = 0; i < count; ++i) {
    static Text item;
    item.wide[0] = L'\0';
    item.ansi[0] = '\0';
    // LB_GETTEXT is marshalled between processes like WM_GETTEXT; guard
    // against an entry longer than the buffer first.
    const DWORD_PTR length = SendTimed(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0, nullptr);
    if (length < kTextSize) {
      DWORD_PTR ignored = 0;
      if (gAnsi) {
        SendPatiently(true, list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.ansi), &ignored);
      } else {
        SendPatiently(false, list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.wide), &ignored);
      }
    }
    const DWORD_PTR data = SendTimed(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0, nullptr);
    std::printf("ITEM id=%d index=%d selected=%d data=%lld text=", id, i, i == selected ? 1 : 0,
                static_cast<long long>(static_cast<LONG_PTR>(data)));
    item.Print();
    std::fputc('\n', stdout);
  }
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  wchar_t cls[256];
  static Text text;
  ReadClass(child, cls, 256);
  ReadText(child, &text);
  const int id = GetDlgCtrlID(child);
  const LONG style = GetWindowLongW(child, GWL_STYLE);
  PrintHwnd("CONTROL hwnd=", child);
  std::printf(" id=%d class=", id);
  PrintEscaped(cls);
  std::printf(" style=0x%08lX visible=%d enabled=%d ", static_cast<unsigned long>(style),
              IsWindowVisible(child) ? 1 : 0, IsWindowEnabled(child) ? 1 : 0);
  int count = -1;
  int selected = -1;
  if (gHeld) {
    // A held window answers no message: class, style and stored text only.
  } else if (lstrcmpiW(cls, L"Button") == 0) {
    std::printf("checked=%u ", static_cast<unsigned>(SendTimed(child, BM_GETCHECK, 0, 0, nullptr)));
  } else if (lstrcmpiW(cls, L"ListBox") == 0) {
    bool ok = false;
    count = static_cast<int>(SendTimed(child, LB_GETCOUNT, 0, 0, &ok));
    if (!ok) count = 0;
    selected = static_cast<int>(static_cast<LONG_PTR>(SendTimed(child, LB_GETCURSEL, 0, 0, nullptr)));
    std::printf("count=%d selected=%d ", count, selected);
  } else if (lstrcmpiW(cls, L"msctls_progress32") == 0) {
    std::printf("pos=%u ", static_cast<unsigned>(SendTimed(child, PBM_GETPOS, 0, 0, nullptr)));
  }
  std::printf("text=");
  text.Print();
  std::fputc('\n', stdout);
  if (count > 0) PrintListItems(child, id, count, selected);
  return TRUE;
}

// The control that has the keyboard focus in the window's thread, if it is
// the window or one of its controls.
HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (!GetGUIThreadInfo(thread, &info) || !info.hwndFocus) return nullptr;
  if (info.hwndFocus != window && !IsChild(window, info.hwndFocus)) return nullptr;
  return info.hwndFocus;
}

void PrintDump(HWND window) {
  PrintWindowLine(window);
  if (const char* name = IdentifyTemplate(window)) std::printf("PAGE template=%s\n", name);
  HWND focus = FocusOf(window);
  std::printf("FOCUS id=%d\n", focus && focus != window ? GetDlgCtrlID(focus) : 0);
  EnumChildWindows(window, PrintChild, 0);
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM) {
  if (IsWindowVisible(window)) PrintWindowLine(window);
  return TRUE;
}

int Usage() {
  std::printf(
      "ERROR usage: robot list | wait | wait-gone | dump | page | message | click | close |"
      " close-box | key | set-text | select | shortcut | shortcuts | facts | run"
      " [--caption TEXT] [--class NAME] [--timeout MS] [--has-button TEXT] [--has-id N]"
      " [--template NAME] [--not-hwnd 0xH] [--button TEXT | --id N] [--text TEXT]"
      " [--index I | --prefix TEXT] [--key NAME] [--file PATH] [--folder PATH] [--ansi]\n");
  return 2;
}

// ---------------------------------------------------------------- commands

int CommandList() {
  EnumWindows(PrintTopLevel, 0);
  return 0;
}

// Stops the thread of window until "resume"; prints SUSPENDED.
int SuspendWindowThread(HWND window) {
  const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId);
  if (!thread || SuspendThread(thread) == static_cast<DWORD>(-1)) {
    std::printf("ERROR cannot suspend thread %lu (%lu)\n", static_cast<unsigned long>(threadId),
                static_cast<unsigned long>(GetLastError()));
    if (thread) CloseHandle(thread);
    return 2;
  }
  CloseHandle(thread);
  std::printf("SUSPENDED tid=%lu visible=%d\n", static_cast<unsigned long>(threadId),
              IsWindowVisible(window) ? 1 : 0);
  return 0;
}

int CommandWait(const Query& query) {
  HWND window = WaitOrReport(query);
  if (!window) return 1;
  PrintWindowLine(window);
  if (!query.suspend) return 0;
  // A page whose thread is busy (waiting for a program it started) answers
  // no text request, so it is held after a moment in which it gets drawn,
  // and its controls are listed with what the system keeps of them.
  Sleep(gSettleMs);
  const int status = SuspendWindowThread(window);
  if (status != 0) return status;
  gHeld = true;
  EnumChildWindows(window, PrintChild, 0);
  gHeld = false;
  return 0;
}

int CommandWaitGone(const Query& query) {
  const DWORD start = GetTickCount();
  while (FindWindowNow(query)) {
    if (GetTickCount() - start >= query.timeoutMs) {
      PrintTimeout(query);
      return 1;
    }
    Sleep(kPollMs);
  }
  std::printf("GONE\n");
  return 0;
}

// Nothing of the window or its controls waits to be painted. Read from the
// system's own state (no erase asked for, so nothing is sent to the window).
bool IsDrawn(HWND window) {
  struct Dirty {
    static BOOL CALLBACK Find(HWND child, LPARAM param) {
      if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) {
        *reinterpret_cast<bool*>(param) = true;
        return FALSE;
      }
      return TRUE;
    }
  };
  if (GetUpdateRect(window, nullptr, FALSE)) return false;
  bool dirty = false;
  EnumChildWindows(window, Dirty::Find, reinterpret_cast<LPARAM>(&dirty));
  return !dirty;
}

// Waits for the query's window and stops its thread at a moment when the
// window is up and drawn (between two of its pumps: a page that is serviced
// only now and then never waits long for that). Drawn twice, a moment apart:
// the first time the thread may still be on its way to showing what it drew
// (Wine puts the painted bits on the screen when the thread next finds its
// queue empty). Asks the window nothing, so a page whose thread is busy is
// held all the same; prints TIMEOUT and gives null when none came, or none
// was caught drawn.
HWND HoldDrawnWindow(const Query& query) {
  const DWORD start = GetTickCount();
  HWND seenDrawn = nullptr;
  for (;;) {
    DWORD pause = kHoldPollMs;
    if (HWND window = FindWindowNow(query)) {
      const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
      HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId);
      if (thread && SuspendThread(thread) != static_cast<DWORD>(-1)) {
        const bool drawn = IsWindowVisible(window) && IsDrawn(window);
        if (drawn && seenDrawn == window) {
          CloseHandle(thread);
          return window;
        }
        ResumeThread(thread);
        seenDrawn = drawn ? window : nullptr;
        if (drawn) pause = kHoldSettleMs;
      }
      if (thread) CloseHandle(thread);
    }
    if (GetTickCount() - start >= query.timeoutMs) {
      PrintTimeout(query);
      return nullptr;
    }
    Sleep(pause);
  }
}

int CommandDump(const Query& query) {
  if (query.suspend) {
    // The thread stays stopped until "resume".
    HWND window = HoldDrawnWindow(query);
    if (!window) return 1;
    gHeld = true;
    PrintDump(window);
    gHeld = false;
    std::printf("SUSPENDED tid=%lu visible=1\n", static_cast<unsigned long>(GetWindowThreadProcessId(window, nullptr)));
    return 0;
  }
  HWND window = WaitOrReport(query);
  if (!window) return 1;
  PrintDump(window);
  return 0;
}

int CommandResume(const Query& query) {
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, query.thread);
  if (!thread || ResumeThread(thread) == static_cast<DWORD>(-1)) {
    std::printf("ERROR cannot resume thread %lu (%lu)\n", static_cast<unsigned long>(query.thread),
                static_cast<unsigned long>(GetLastError()));
    if (thread) CloseHandle(thread);
    return 2;
  }
  CloseHandle(thread);
  std::printf("RESUMED tid=%lu\n", static_cast<unsigned long>(query.thread));
  return 0;
}

int CommandMessage(Query query) {
  if (!query.className) query.className = kDialogClass;
  HWND window = WaitOrReport(query);
  if (!window) return 1;
  PrintWindowLine(window);
  // The box may become visible a moment before its text is set: retry briefly.
  static Text text;
  HWND label = nullptr;
  const DWORD start = GetTickCount();
  for (int attempt = 0; attempt == 0 || GetTickCount() - start < gTextTimeoutMs / 3; ++attempt) {
    if (attempt) Sleep(kPollMs);
    label = FindControlById(window, kMessageBoxTextId);
    if (!label) continue;
    ReadText(label, &text);
    if (text.wide[0] != L'\0') break;
  }
  if (!label || text.wide[0] == L'\0') {
    std::printf("ERROR no text in the message box\n");
    return 2;
  }
  std::printf("MESSAGE text=");
  text.Print();
  std::fputc('\n', stdout);
  return 0;
}

int CommandClick(const Query& query) {
  if (!query.buttonText && query.id < 0) return Usage();
  HWND window = WaitOrReport(query);
  if (!window) return 1;
  HWND button = query.buttonText ? FindButtonByText(window, query.buttonText) : FindControlById(window, query.id);
  if (!button) {
    std::printf("ERROR no button ");
    if (query.buttonText) PrintEscaped(query.buttonText);
    else std::printf("id=%ld", query.id);
    PrintHwnd(" in window ", window);
    std::fputc('\n', stdout);
    return 2;
  }
  static Text text;
  ReadText(button, &text);
  if (!IsWindowEnabled(button)) {
    // A disabled button ignores BM_CLICK; say so rather than pretend.
    std::printf("ERROR button id=%d is disabled text=", GetDlgCtrlID(button));
    text.Print();
    std::fputc('\n', stdout);
    return 2;
  }
  if (!PostMessageW(button, BM_CLICK, 0, 0)) {
    std::printf("ERROR PostMessage failed (%lu)\n", static_cast<unsigned long>(GetLastError()));
    return 2;
  }
  std::printf("CLICKED id=%d text=", GetDlgCtrlID(button));
  text.Print();
  std::fputc('\n', stdout);
  return 0;
}

int CommandClose(const Query& query, bool closeBox) {
  HWND window = WaitOrReport(query);
  if (!window) return 1;
  const BOOL posted = closeBox ? PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0)
                               : PostMessageW(window, WM_CLOSE, 0, 0);
  if (!posted) {
    std::printf("ERROR PostMessage failed (%lu)\n", static_cast<unsigned long>(GetLastError()));
    return 2;
  }
  PrintHwnd("CLOSED hwnd=", window);
  std::fputc('\n', stdout);
  return 0;
}

int CommandKey(const Query& query) {
  struct KeyName {
    const wchar_t* name;
    UINT key;
  };
  static const KeyName kKeys[] = {{L"esc", VK_ESCAPE}, {L"enter", VK_RETURN}, {L"tab", VK_TAB},
                                  {L"space", VK_SPACE}};
  if (!query.key) return Usage();
  UINT key = 0;
  for (const KeyName& entry : kKeys) {
    if (std::wcscmp(entry.name, query.key) == 0) key = entry.key;
  }
  if (!key) return Usage();
  HWND window = WaitOrReport(query);
  if (!window) return 1;
  // The dialog manager looks at keys in the page's own message loop; they go
  // to the control with the focus, as a keyboard's would.
  HWND target = FocusOf(window);
  if (!target) target = window;
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, 0)) << 16;
  if (!PostMessageW(target, WM_KEYDOWN, key, scan | 1) ||
      !PostMessageW(target, WM_KEYUP, key, scan | 1 | (1LL << 30) | (1LL << 31))) {
    std::printf("ERROR PostMessage failed (%lu)\n", static_cast<unsigned long>(GetLastError()));
    return 2;
  }
  std::printf("KEY key=");
  PrintEscaped(query.key);
  std::printf(" focus=%d\n", target == window ? 0 : GetDlgCtrlID(target));
  return 0;
}

int CommandSetText(const Query& query) {
  if (query.id < 0 || !query.newText) return Usage();
  HWND window = WaitOrReport(query);
  if (!window) return 1;
  HWND control = FindControlById(window, query.id);
  if (!control) {
    std::printf("ERROR no control id=%ld\n", query.id);
    return 2;
  }
  // Sent, not posted: the system copies the text into the other process only
  // for a sent WM_SETTEXT. A one-line edit control answers at once and tells
  // its parent with EN_CHANGE, as typing does.
  bool ok = false;
  const DWORD_PTR result = SendTimed(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(query.newText), &ok);
  if (!ok || !result) {
    std::printf("ERROR WM_SETTEXT was not accepted by id=%ld\n", query.id);
    return 2;
  }
  std::printf("SET id=%ld text=", query.id);
  PrintEscaped(query.newText);
  std::fputc('\n', stdout);
  return 0;
}

int CommandSelect(const Query& query) {
  if (query.id < 0 || (query.index < 0 && !query.prefix)) return Usage();
  HWND window = WaitOrReport(query);
  if (!window) return 1;
  HWND list = FindControlById(window, query.id);
  if (!list || !ClassIs(list, L"ListBox")) {
    std::printf("ERROR no list box id=%ld\n", query.id);
    return 2;
  }
  const int count = static_cast<int>(SendTimed(list, LB_GETCOUNT, 0, 0, nullptr));
  int index = static_cast<int>(query.index);
  static Text item;
  if (query.prefix) {
    index = -1;
    const size_t length = std::wcslen(query.prefix);
    for (int i = 0; i < count && index < 0; ++i) {
      item.wide[0] = L'\0';
      if (SendTimed(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0, nullptr) >= kTextSize) continue;
      DWORD_PTR ignored = 0;
      SendPatiently(false, list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item.wide), &ignored);
      if (std::wcsncmp(item.wide, query.prefix, length) == 0) index = i;
    }
    if (index < 0) {
      std::printf("ERROR no entry begins with ");
      PrintEscaped(query.prefix);
      std::fputc('\n', stdout);
      return 2;
    }
  }
  if (index >= count) {
    std::printf("ERROR index %d, the list has %d entries\n", index, count);
    return 2;
  }
  bool ok = false;
  const LONG_PTR result =
      static_cast<LONG_PTR>(SendTimed(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0, &ok));
  if (!ok || result == LB_ERR) {
    std::printf("ERROR LB_SETCURSEL %d was refused\n", index);
    return 2;
  }
  // LB_SETCURSEL tells nobody; a click would also send LBN_SELCHANGE.
  const WPARAM command = MAKEWPARAM(static_cast<WORD>(query.id), LBN_SELCHANGE);
  if (!PostMessageW(GetParent(list), WM_COMMAND, command, reinterpret_cast<LPARAM>(list))) {
    std::printf("ERROR PostMessage failed (%lu)\n", static_cast<unsigned long>(GetLastError()));
    return 2;
  }
  item.wide[0] = L'\0';
  DWORD_PTR ignored = 0;
  SendPatiently(false, list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item.wide), &ignored);
  std::printf("SELECTED id=%ld index=%d text=", query.id, index);
  PrintEscaped(item.wide);
  std::fputc('\n', stdout);
  return 0;
}

// Reads one shortcut through the shell's link object; false when it cannot
// be loaded. COM is initialised by the caller.
bool PrintShortcut(const wchar_t* path, const wchar_t* name) {
  bool done = false;
  if (gAnsi) {
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link)))) {
      return false;
    }
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Load(path, STGM_READ))) {
        char target[MAX_PATH] = "", arguments[1024] = "", folder[MAX_PATH] = "";
        char description[1024] = "", icon[MAX_PATH] = "";
        int iconIndex = 0;
        link->GetPath(target, MAX_PATH, nullptr, 0);
        link->GetArguments(arguments, 1024);
        link->GetWorkingDirectory(folder, MAX_PATH);
        link->GetDescription(description, 1024);
        link->GetIconLocation(icon, MAX_PATH, &iconIndex);
        std::printf("SHORTCUT file=");
        PrintEscaped(name);
        std::printf(" target=");
        PrintEscapedBytes(target);
        std::printf(" arguments=");
        PrintEscapedBytes(arguments);
        std::printf(" workdir=");
        PrintEscapedBytes(folder);
        std::printf(" description=");
        PrintEscapedBytes(description);
        std::printf(" icon=");
        PrintEscapedBytes(icon);
        std::printf(",%d\n", iconIndex);
        done = true;
      }
      file->Release();
    }
    link->Release();
    return done;
  }
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    if (SUCCEEDED(file->Load(path, STGM_READ))) {
      wchar_t target[MAX_PATH] = L"", arguments[1024] = L"", folder[MAX_PATH] = L"";
      wchar_t description[1024] = L"", icon[MAX_PATH] = L"";
      int iconIndex = 0;
      link->GetPath(target, MAX_PATH, nullptr, 0);
      link->GetArguments(arguments, 1024);
      link->GetWorkingDirectory(folder, MAX_PATH);
      link->GetDescription(description, 1024);
      link->GetIconLocation(icon, MAX_PATH, &iconIndex);
      std::printf("SHORTCUT file=");
      PrintEscaped(name);
      std::printf(" target=");
      PrintEscaped(target);
      std::printf(" arguments=");
      PrintEscaped(arguments);
      std::printf(" workdir=");
      PrintEscaped(folder);
      std::printf(" description=");
      PrintEscaped(description);
      std::printf(" icon=");
      PrintEscaped(icon);
      std::printf(",%d\n", iconIndex);
      done = true;
    }
    file->Release();
  }
  link->Release();
  return done;
}

const wchar_t* BaseName(const wchar_t* path) {
  const wchar_t* base = path;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'\\' || *p == L'/') base = p + 1;
  }
  return base;
}

int CommandShortcut(const Query& query) {
  if (!query.file) return Usage();
  if (FAILED(CoInitialize(nullptr))) {
    std::printf("ERROR CoInitialize failed\n");
    return 2;
  }
  const bool read = PrintShortcut(query.file, BaseName(query.file));
  CoUninitialize();
  if (!read) {
    std::printf("ERROR cannot read the shortcut ");
    PrintEscaped(query.file);
    std::fputc('\n', stdout);
    return 2;
  }
  return 0;
}

int CommandShortcuts(const Query& query) {
  if (!query.folder) return Usage();
  wchar_t pattern[MAX_PATH];
  if (std::swprintf(pattern, MAX_PATH, L"%ls\\*.lnk", query.folder) < 0) return Usage();
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) {
    std::printf("ERROR no shortcuts in ");
    PrintEscaped(query.folder);
    std::fputc('\n', stdout);
    return 2;
  }
  if (FAILED(CoInitialize(nullptr))) {
    FindClose(search);
    std::printf("ERROR CoInitialize failed\n");
    return 2;
  }
  int status = 0;
  do {
    wchar_t path[MAX_PATH * 2];
    std::swprintf(path, MAX_PATH * 2, L"%ls\\%ls", query.folder, found.cFileName);
    if (!PrintShortcut(path, found.cFileName)) {
      std::printf("ERROR cannot read the shortcut ");
      PrintEscaped(path);
      std::fputc('\n', stdout);
      status = 2;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  CoUninitialize();
  return status;
}

void PrintFact(const char* name, const wchar_t* value) {
  std::printf("FACT %s=", name);
  PrintEscaped(value);
  std::fputc('\n', stdout);
}

void PrintFolderFact(const char* name, int csidl) {
  wchar_t path[MAX_PATH] = L"";
  if (!SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) path[0] = L'\0';
  PrintFact(name, path);
}

// What the installer will find in this prefix, for the scripts that turn
// Windows paths into host paths and decide which pages must show.
// A command line started as Windows starts a registered one (CreateProcess
// with the line alone, nothing added); waits for its end and answers with its
// exit code, which is also the robot's.
int CommandRun(const Query& query) {
  if (!query.newText) return Usage();
  static wchar_t line[32768];
  lstrcpynW(line, query.newText, 32768);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    std::printf("ERROR could not start: error %lu\n", GetLastError());
    return 2;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  std::printf("RAN exit=%lu\n", code);
  return static_cast<int>(code);
}

int CommandFacts() {
  BOOL admin = FALSE;
  SID_IDENTIFIER_AUTHORITY authority = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  if (AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0,
                               0, 0, 0, 0, &administrators)) {
    if (!CheckTokenMembership(nullptr, administrators, &admin)) admin = FALSE;
    FreeSid(administrators);
  }
  std::printf("FACT admin=%d\n", admin ? 1 : 0);
  typedef LONG(WINAPI * RtlGetVersionFn)(OSVERSIONINFOW*);
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  RtlGetVersionFn getVersion =
      reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll"), "RtlGetVersion")));
  if (getVersion) getVersion(&version);
  std::printf("FACT windows=%lu.%lu.%lu\n", version.dwMajorVersion, version.dwMinorVersion,
              version.dwBuildNumber);
  wchar_t system[MAX_PATH] = L"";
  if (!GetSystemDirectoryW(system, MAX_PATH)) system[0] = L'\0';
  PrintFact("system", system);
  PrintFolderFact("program_files", CSIDL_PROGRAM_FILES);
  PrintFolderFact("common_programs", CSIDL_COMMON_PROGRAMS);
  PrintFolderFact("user_programs", CSIDL_PROGRAMS);
  wchar_t windows[MAX_PATH] = L"";
  if (!GetWindowsDirectoryW(windows, MAX_PATH)) windows[0] = L'\0';
  PrintFact("windows_folder", windows);
  wchar_t user[257] = L"";
  DWORD userSize = 257;
  if (!GetUserNameW(user, &userSize)) user[0] = L'\0';
  PrintFact("user", user);
  PrintFolderFact("user_desktop", CSIDL_DESKTOPDIRECTORY);
  PrintFolderFact("common_desktop", CSIDL_COMMON_DESKTOPDIRECTORY);
  PrintFolderFact("documents", CSIDL_PERSONAL);
  wchar_t temp[MAX_PATH + 1] = L"";
  if (!GetTempPathW(MAX_PATH + 1, temp)) temp[0] = L'\0';
  PrintFact("temp", temp);
  return 0;
}

HWND ParseHandle(const wchar_t* text) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(text, nullptr, 0)));
}

bool ParseNumber(const wchar_t* text, long* out) {
  wchar_t* end = nullptr;
  const long value = std::wcstol(text, &end, 0);
  if (end == text || *end != L'\0' || value < 0) return false;
  *out = value;
  return true;
}

// One command with its options: argv[first] is the command, the options run
// up to argv[last] (exclusive).
int RunCommand(wchar_t** argv, int first, int last) {
  const wchar_t* command = argv[first++];
  Query query;
  for (int i = first; i < last; ++i) {
    const wchar_t* option = argv[i];
    if (i + 1 >= last) return Usage();
    const wchar_t* value = argv[++i];
    long number = 0;
    if (std::wcscmp(option, L"--caption") == 0) {
      query.caption = value;
      query.captionGiven = true;
    } else if (std::wcscmp(option, L"--class") == 0) {
      query.className = value;
    } else if (std::wcscmp(option, L"--timeout") == 0) {
      if (!ParseNumber(value, &number)) return Usage();
      query.timeoutMs = static_cast<DWORD>(number);
    } else if (std::wcscmp(option, L"--button") == 0) {
      query.buttonText = value;
    } else if (std::wcscmp(option, L"--has-button") == 0) {
      query.hasButton = value;
    } else if (std::wcscmp(option, L"--has-id") == 0) {
      if (!ParseNumber(value, &number)) return Usage();
      query.hasId = number;
    } else if (std::wcscmp(option, L"--template") == 0) {
      query.templateName = value;
    } else if (std::wcscmp(option, L"--not-hwnd") == 0) {
      query.notWindow = ParseHandle(value);
    } else if (std::wcscmp(option, L"--hwnd") == 0) {
      query.window = ParseHandle(value);
    } else if (std::wcscmp(option, L"--suspend") == 0) {
      query.suspend = std::wcscmp(value, L"1") == 0;
    } else if (std::wcscmp(option, L"--tid") == 0) {
      if (!ParseNumber(value, &number)) return Usage();
      query.thread = static_cast<DWORD>(number);
    } else if (std::wcscmp(option, L"--text") == 0) {
      query.newText = value;
    } else if (std::wcscmp(option, L"--id") == 0) {
      if (!ParseNumber(value, &number)) return Usage();
      query.id = number;
    } else if (std::wcscmp(option, L"--index") == 0) {
      if (!ParseNumber(value, &number)) return Usage();
      query.index = number;
    } else if (std::wcscmp(option, L"--prefix") == 0) {
      query.prefix = value;
    } else if (std::wcscmp(option, L"--key") == 0) {
      query.key = value;
    } else if (std::wcscmp(option, L"--file") == 0) {
      query.file = value;
    } else if (std::wcscmp(option, L"--folder") == 0) {
      query.folder = value;
    } else {
      return Usage();
    }
  }
  FollowTimeout(query.timeoutMs);
  if (std::wcscmp(command, L"list") == 0) return CommandList();
  if (std::wcscmp(command, L"wait") == 0) return CommandWait(query);
  if (std::wcscmp(command, L"wait-gone") == 0) return CommandWaitGone(query);
  if (std::wcscmp(command, L"dump") == 0) return CommandDump(query);
  if (std::wcscmp(command, L"page") == 0) {
    if (!query.className) query.className = kDialogClass;
    return CommandDump(query);
  }
  if (std::wcscmp(command, L"message") == 0) return CommandMessage(query);
  if (std::wcscmp(command, L"click") == 0) return CommandClick(query);
  if (std::wcscmp(command, L"close") == 0) return CommandClose(query, false);
  if (std::wcscmp(command, L"close-box") == 0) return CommandClose(query, true);
  if (std::wcscmp(command, L"key") == 0) return CommandKey(query);
  if (std::wcscmp(command, L"set-text") == 0) return CommandSetText(query);
  if (std::wcscmp(command, L"select") == 0) return CommandSelect(query);
  if (std::wcscmp(command, L"shortcut") == 0) return CommandShortcut(query);
  if (std::wcscmp(command, L"shortcuts") == 0) return CommandShortcuts(query);
  if (std::wcscmp(command, L"facts") == 0) return CommandFacts();
  if (std::wcscmp(command, L"resume") == 0) return CommandResume(query);
  if (std::wcscmp(command, L"run") == 0) return CommandRun(query);
  return Usage();
}

}  // namespace

namespace {

// Runs argv[1..argc) as commands chained with "--then"; argv is rearranged.
int RunChain(int argc, wchar_t** argv) {
  gAnsi = false;
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--ansi") == 0) gAnsi = true;
  }
  int first = 1;
  while (first < argc) {
    int last = first;
    while (last < argc && std::wcscmp(argv[last], L"--then") != 0) ++last;
    // --ansi counts for every command; leave it out of the option lists.
    int kept = first;
    for (int i = first; i < last; ++i) {
      if (std::wcscmp(argv[i], L"--ansi") != 0) argv[kept++] = argv[i];
    }
    if (kept == first) return Usage();
    const int status = RunCommand(argv, first, kept);
    if (status != 0) return status;
    first = last + 1;
  }
  return first == 1 ? Usage() : 0;
}

// The robot as a server: one request per line on standard input, its
// arguments in UTF-8 separated by the unit separator (0x1F); the answer is
// what the same command line would print, then "END status=N". A Wine
// process takes long to start on a busy machine; one robot for a whole case
// starts once. Ends at the end of its input.
int Serve() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  static char line[65536];
  static wchar_t wide[65536];
  wchar_t* args[256];
  size_t length = 0;
  for (;;) {
    char c = 0;
    DWORD got = 0;
    if (!ReadFile(input, &c, 1, &got, nullptr) || got == 0) return 0;
    if (c != '\n') {
      if (length + 1 < sizeof line) line[length++] = c;
      continue;
    }
    line[length] = '\0';
    length = 0;
    const int units = MultiByteToWideChar(CP_UTF8, 0, line, -1, wide, 65536);
    int count = 0;
    args[count++] = const_cast<wchar_t*>(L"robot");
    if (units > 1) {
      wchar_t* start = wide;
      for (wchar_t* p = wide;; ++p) {
        if (*p == 0x1F || *p == L'\0') {
          const bool end = *p == L'\0';
          *p = L'\0';
          if (count < 255) args[count++] = start;
          if (end) break;
          start = p + 1;
        }
      }
    }
    args[count] = nullptr;
    const int status = RunChain(count, args);
    std::printf("END status=%d\n", status);
  }
}

}  // namespace

// Commands may be chained with "--then": each runs when the one before it
// succeeded, without the time a new robot process takes to start (a page can
// come and go in less). "robot serve" takes command lines on its input.
int wmain(int argc, wchar_t** argv) {
  // Lines must reach a pipe in order and at once, even if the robot is killed,
  // and end in '\n' alone, as the shell expects.
  _setmode(_fileno(stdout), _O_BINARY);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc == 2 && std::wcscmp(argv[1], L"serve") == 0) return Serve();
  return RunChain(argc, argv);
}
