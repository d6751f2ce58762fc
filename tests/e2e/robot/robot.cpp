// The end-to-end test robot: a Win32 console program run in the same Wine
// prefix (or Windows session) as the installer. It finds top-level windows by
// caption and class, reads their controls, presses buttons and closes windows,
// and prints one line per fact so that a shell script can grep the result.
//
//   robot list
//   robot wait      [--caption TEXT] [--class NAME] [--timeout MS]
//   robot wait-gone [--caption TEXT] [--class NAME] [--timeout MS]
//   robot dump      [--caption TEXT] [--class NAME] [--timeout MS]
//   robot message   [--caption TEXT] [--timeout MS]          (class #32770)
//   robot click     [--caption TEXT] [--class NAME] [--timeout MS] (--button TEXT | --id N)
//   robot close     [--caption TEXT] [--class NAME] [--timeout MS]
//   robot set-text  [--caption TEXT] [--class NAME] [--timeout MS] --id N --text TEXT
//
// Every command that picks a window also takes --has-button TEXT.
// The caption defaults to the installer's "ZAMO(R) Software Installation";
// "--caption ''" (empty) matches any caption; "--has-button TEXT" keeps only
// windows with such a button (tells a page from a question box when both carry
// the same caption and class). Only visible windows count.
// Texts are printed escaped on one line: '\\' -> "\\\\", newline -> "\\n",
// carriage return -> "\\r", tab -> "\\t", other control bytes -> "\\xHH".
//
// Output lines (the hwnd is hexadecimal, the text is always last):
//   WINDOW hwnd=0x... pid=N class=NAME rect=L,T,R,B client=L,T,R,B text=TEXT
//                                     (both rectangles in screen coordinates)
//   CONTROL hwnd=0x... id=N class=NAME style=0x... visible=0|1 enabled=0|1 checked=0|1|2 text=TEXT
//                                     (checked only for buttons: BM_GETCHECK)
//   MESSAGE text=TEXT                 (the text of a message box)
//   CLICKED id=N text=TEXT            (BM_CLICK was posted to an enabled button)
//   SET id=N text=TEXT                (WM_SETTEXT was answered)
//   CLOSED hwnd=0x...                 (WM_CLOSE was posted)
//   GONE
//   TIMEOUT what=...                  exit code 1
//   ERROR ...                         exit code 2 (bad use or a missing control)
//
// Presses and closes are posted, never sent, so a button that opens a message
// box or a window that runs a modal loop never blocks the robot (set-text is
// sent under a time limit: only a sent WM_SETTEXT carries its text across). Texts of controls are
// read with WM_GETTEXT under a time limit: the system marshals that message
// between processes, and a busy installer cannot hang the robot.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kDefaultCaption[] = "ZAMO(R) Software Installation";
constexpr char kMessageBoxClass[] = "#32770";
constexpr DWORD kDefaultTimeoutMs = 20000;
constexpr DWORD kPollMs = 100;
constexpr UINT kTextTimeoutMs = 3000;
constexpr int kTextSize = 8192;

struct Query {
  const char* caption = kDefaultCaption;
  const char* className = nullptr;  // null: any class
  DWORD timeoutMs = kDefaultTimeoutMs;
  const char* buttonText = nullptr;
  long buttonId = -1;
  const char* newText = nullptr;  // set-text
  const char* hasButton = nullptr;  // only windows with a button of this text
};

// Prints text escaped so that it stays on one line and can be compared exactly.
void PrintEscaped(const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    switch (*p) {
      case '\\': std::fputs("\\\\", stdout); break;
      case '\n': std::fputs("\\n", stdout); break;
      case '\r': std::fputs("\\r", stdout); break;
      case '\t': std::fputs("\\t", stdout); break;
      default:
        if (*p < 0x20 || *p == 0x7F) {
          std::printf("\\x%02X", *p);
        } else {
          std::fputc(*p, stdout);
        }
    }
  }
}

// The window's text through WM_GETTEXT (which works across processes), empty on
// failure or when the owner does not answer in time.
void ReadText(HWND window, char* buffer, int size) {
  buffer[0] = '\0';
  DWORD_PTR copied = 0;
  if (SendMessageTimeoutA(window, WM_GETTEXT, static_cast<WPARAM>(size),
                          reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, kTextTimeoutMs,
                          &copied) == 0) {
    buffer[0] = '\0';
    return;
  }
  buffer[size - 1] = '\0';
}

void ReadClass(HWND window, char* buffer, int size) {
  if (GetClassNameA(window, buffer, size) == 0) buffer[0] = '\0';
}

// A button's text without the '&' that marks its access key ("&Next >" -> "Next >").
void StripAccessMarks(const char* text, char* out, size_t size) {
  size_t n = 0;
  for (const char* p = text; *p && n + 1 < size; ++p) {
    if (*p == '&') {
      if (p[1] == '&') ++p;  // "&&" stands for one '&'
      else continue;
    }
    out[n++] = *p;
  }
  out[n] = '\0';
}

struct ButtonContext {
  const Query* query;
  HWND found;
};

BOOL CALLBACK FindButton(HWND child, LPARAM param) {
  ButtonContext* context = reinterpret_cast<ButtonContext*>(param);
  const Query& query = *context->query;
  if (query.buttonId >= 0) {
    if (GetDlgCtrlID(child) == query.buttonId) {
      context->found = child;
      return FALSE;
    }
    return TRUE;
  }
  char cls[256];
  ReadClass(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Button") != 0) return TRUE;
  char text[kTextSize];
  char plain[kTextSize];
  ReadText(child, text, sizeof text);
  StripAccessMarks(text, plain, sizeof plain);
  if (std::strcmp(plain, query.buttonText) == 0 || std::strcmp(text, query.buttonText) == 0) {
    context->found = child;
    return FALSE;
  }
  return TRUE;
}

struct FindContext {
  const Query* query;
  HWND found;
};

bool Matches(HWND window, const Query& query) {
  if (!IsWindowVisible(window)) return false;
  char text[kTextSize];
  if (query.className) {
    char cls[256];
    ReadClass(window, cls, sizeof cls);
    if (std::strcmp(cls, query.className) != 0) return false;
  }
  if (query.caption[0] != '\0') {
    // Top-level captions are stored by the system, so GetWindowText needs no
    // answer from the owning thread.
    if (GetWindowTextA(window, text, sizeof text) <= 0) return false;
    if (std::strcmp(text, query.caption) != 0) return false;
  }
  if (query.hasButton) {
    Query byText;
    byText.buttonText = query.hasButton;
    ButtonContext context{&byText, nullptr};
    EnumChildWindows(window, FindButton, reinterpret_cast<LPARAM>(&context));
    if (!context.found) return false;
  }
  return true;
}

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

void PrintWindowLine(HWND window) {
  char cls[256];
  char text[kTextSize];
  ReadClass(window, cls, sizeof cls);
  if (GetWindowTextA(window, text, sizeof text) <= 0) text[0] = '\0';
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  RECT rect{};
  GetWindowRect(window, &rect);
  // The client area in screen coordinates, for cropping screenshots.
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
  std::printf("WINDOW hwnd=0x%llX pid=%lu class=%s rect=%ld,%ld,%ld,%ld client=%ld,%ld,%ld,%ld text=",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)),
              static_cast<unsigned long>(pid), cls, rect.left, rect.top, rect.right, rect.bottom,
              client.left, client.top, client.right, client.bottom);
  PrintEscaped(text);
  std::fputc('\n', stdout);
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  char cls[256];
  char text[kTextSize];
  ReadClass(child, cls, sizeof cls);
  ReadText(child, text, sizeof text);
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  std::printf("CONTROL hwnd=0x%llX id=%d class=%s style=0x%08lX visible=%d enabled=%d ",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(child)),
              GetDlgCtrlID(child), cls, static_cast<unsigned long>(style),
              IsWindowVisible(child) ? 1 : 0, IsWindowEnabled(child) ? 1 : 0);
  if (lstrcmpiA(cls, "Button") == 0) {
    DWORD_PTR check = 0;
    if (!SendMessageTimeoutA(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kTextTimeoutMs, &check)) {
      check = 0;
    }
    std::printf("checked=%u ", static_cast<unsigned>(check));
  }
  std::printf("text=");
  PrintEscaped(text);
  std::fputc('\n', stdout);
  return TRUE;
}

BOOL CALLBACK PrintTopLevel(HWND window, LPARAM) {
  if (IsWindowVisible(window)) PrintWindowLine(window);
  return TRUE;
}

struct MessageContext {
  char text[kTextSize];
  bool found;
};

// A message box holds its text in a static control (id 0xFFFF on Windows);
// the icon is a static control without text. The first static with text wins.
BOOL CALLBACK FindMessageText(HWND child, LPARAM param) {
  MessageContext* context = reinterpret_cast<MessageContext*>(param);
  char cls[256];
  ReadClass(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") != 0) return TRUE;
  ReadText(child, context->text, sizeof context->text);
  if (context->text[0] == '\0') return TRUE;
  context->found = true;
  return FALSE;
}

void PrintTimeout(const Query& query) {
  std::printf("TIMEOUT what=caption:");
  PrintEscaped(query.caption);
  std::printf(" class:%s", query.className ? query.className : "*");
  if (query.hasButton) {
    std::printf(" has-button:");
    PrintEscaped(query.hasButton);
  }
  std::printf(" after=%lums\n", static_cast<unsigned long>(query.timeoutMs));
}

int Usage() {
  std::printf(
      "ERROR usage: robot list | wait | wait-gone | dump | message | close | click | set-text"
      " [--caption TEXT] [--class NAME] [--timeout MS] [--has-button TEXT]"
      " [--button TEXT | --id N] [--text TEXT]\n");
  return 2;
}

int CommandList() {
  EnumWindows(PrintTopLevel, 0);
  return 0;
}

int CommandWait(const Query& query) {
  HWND window = WaitForWindow(query);
  if (!window) {
    PrintTimeout(query);
    return 1;
  }
  PrintWindowLine(window);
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

int CommandDump(const Query& query) {
  HWND window = WaitForWindow(query);
  if (!window) {
    PrintTimeout(query);
    return 1;
  }
  PrintWindowLine(window);
  EnumChildWindows(window, PrintChild, 0);
  return 0;
}

int CommandMessage(Query query) {
  if (!query.className) query.className = kMessageBoxClass;
  HWND window = WaitForWindow(query);
  if (!window) {
    PrintTimeout(query);
    return 1;
  }
  PrintWindowLine(window);
  MessageContext context{};
  // The box may become visible a moment before its text is set: retry briefly.
  for (int attempt = 0; attempt < 20 && !context.found; ++attempt) {
    if (attempt) Sleep(kPollMs);
    EnumChildWindows(window, FindMessageText, reinterpret_cast<LPARAM>(&context));
  }
  if (!context.found) {
    std::printf("ERROR no text in the message box\n");
    return 2;
  }
  std::printf("MESSAGE text=");
  PrintEscaped(context.text);
  std::fputc('\n', stdout);
  return 0;
}

int CommandClick(const Query& query) {
  if (!query.buttonText && query.buttonId < 0) return Usage();
  HWND window = WaitForWindow(query);
  if (!window) {
    PrintTimeout(query);
    return 1;
  }
  ButtonContext context{&query, nullptr};
  EnumChildWindows(window, FindButton, reinterpret_cast<LPARAM>(&context));
  if (!context.found) {
    std::printf("ERROR no button ");
    if (query.buttonText) PrintEscaped(query.buttonText);
    else std::printf("id=%ld", query.buttonId);
    std::printf(" in window 0x%llX\n",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
    return 2;
  }
  char text[kTextSize];
  ReadText(context.found, text, sizeof text);
  if (!IsWindowEnabled(context.found)) {
    // A disabled button ignores BM_CLICK; say so rather than pretend.
    std::printf("ERROR button id=%d is disabled text=", GetDlgCtrlID(context.found));
    PrintEscaped(text);
    std::fputc('\n', stdout);
    return 2;
  }
  if (!PostMessageA(context.found, BM_CLICK, 0, 0)) {
    std::printf("ERROR PostMessage failed (%lu)\n", static_cast<unsigned long>(GetLastError()));
    return 2;
  }
  std::printf("CLICKED id=%d text=", GetDlgCtrlID(context.found));
  PrintEscaped(text);
  std::fputc('\n', stdout);
  return 0;
}

int CommandClose(const Query& query) {
  HWND window = WaitForWindow(query);
  if (!window) {
    PrintTimeout(query);
    return 1;
  }
  if (!PostMessageA(window, WM_CLOSE, 0, 0)) {
    std::printf("ERROR PostMessage failed (%lu)\n", static_cast<unsigned long>(GetLastError()));
    return 2;
  }
  std::printf("CLOSED hwnd=0x%llX\n",
              static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  return 0;
}

int CommandSetText(const Query& query) {
  if (query.buttonId < 0 || !query.newText) return Usage();
  HWND window = WaitForWindow(query);
  if (!window) {
    PrintTimeout(query);
    return 1;
  }
  HWND control = GetDlgItem(window, static_cast<int>(query.buttonId));
  if (!control) {
    std::printf("ERROR no control id=%ld\n", query.buttonId);
    return 2;
  }
  // Sent, not posted: the system copies the text into the other process only
  // for a sent WM_SETTEXT. An edit control answers at once.
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(query.newText),
                           SMTO_ABORTIFHUNG, kTextTimeoutMs, &result) ||
      !result) {
    std::printf("ERROR WM_SETTEXT was not accepted by id=%ld\n", query.buttonId);
    return 2;
  }
  std::printf("SET id=%ld text=", query.buttonId);
  PrintEscaped(query.newText);
  std::fputc('\n', stdout);
  return 0;
}

bool ParseNumber(const char* text, long* out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 0);
  if (end == text || *end != '\0' || value < 0) return false;
  *out = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Lines must reach a pipe in order and at once, even if the robot is killed,
  // and end in '\n' alone, as the shell expects.
  _setmode(_fileno(stdout), _O_BINARY);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 2) return Usage();
  const char* command = argv[1];
  Query query;
  for (int i = 2; i < argc; ++i) {
    const char* option = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    long number = 0;
    if (std::strcmp(option, "--caption") == 0) {
      query.caption = value;
    } else if (std::strcmp(option, "--class") == 0) {
      query.className = value;
    } else if (std::strcmp(option, "--timeout") == 0) {
      if (!ParseNumber(value, &number)) return Usage();
      query.timeoutMs = static_cast<DWORD>(number);
    } else if (std::strcmp(option, "--button") == 0) {
      query.buttonText = value;
    } else if (std::strcmp(option, "--has-button") == 0) {
      query.hasButton = value;
    } else if (std::strcmp(option, "--text") == 0) {
      query.newText = value;
    } else if (std::strcmp(option, "--id") == 0) {
      if (!ParseNumber(value, &number)) return Usage();
      query.buttonId = number;
    } else {
      return Usage();
    }
  }
  if (std::strcmp(command, "list") == 0) return CommandList();
  if (std::strcmp(command, "wait") == 0) return CommandWait(query);
  if (std::strcmp(command, "wait-gone") == 0) return CommandWaitGone(query);
  if (std::strcmp(command, "dump") == 0) return CommandDump(query);
  if (std::strcmp(command, "message") == 0) return CommandMessage(query);
  if (std::strcmp(command, "click") == 0) return CommandClick(query);
  if (std::strcmp(command, "close") == 0) return CommandClose(query);
  if (std::strcmp(command, "set-text") == 0) return CommandSetText(query);
  return Usage();
}
