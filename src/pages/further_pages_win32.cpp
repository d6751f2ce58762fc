// The further pages' Win32 shells: dialogs over the rules of further_pages.h.
#include <windows.h>

#include "core/install_state.h"
#include "core/page_result.h"
#include "core/reports.h"
#include "core/text_or_end.h"
#include "pages/all_users.h"
#include "pages/folder_rules.h"
#include "pages/further_pages.h"
#include "pages/page_frame_win32.h"
#include "pages/pages.h"
#include "text/text.h"
#include "engine/install_record.h"
#include "engine/record_file.h"
#include "winsvc/shell.h"
#include "winsvc/shortcut.h"
#include "winsvc/windows_version.h"

namespace inst {

namespace {

// Control identifiers of the page templates this file opens. Each page handles only those its
// template holds.
constexpr int kHeading = 130;
constexpr int kAllUsersBox = 107;
constexpr int kOnlyMeBox = 108;
constexpr int kThirdBox = 109;
constexpr int kDescription = 104;
constexpr int kFolderEdit = 101;
constexpr int kBrowseButton = 112;
constexpr int kBackButton = 102;
constexpr int kNextButton = 103;

// Only whether the special folder resolves counts. The path is freed at once.
bool Known(int csidl) {
  char* folder = GetSpecialFolder(csidl);
  bool found = folder != nullptr;
  FreeAndClear(&folder);
  return found;
}

// --- all users
void UpdateScope(HWND page) {
  // The scope is worked out again from both boxes after every click. Next stays disabled while no
  // scope is chosen, for example after the one checked box is cleared.
  g_install.ShortcutScope = ScopeFromBoxes(IsDlgButtonChecked(page, kAllUsersBox) == BST_CHECKED,
                                           IsDlgButtonChecked(page, kOnlyMeBox) == BST_CHECKED);
  EnableWindow(GetDlgItem(page, kNextButton), g_install.ShortcutScope != kShortcutsUnchosen);
}

INT_PTR CALLBACK AllUsersPage(HWND page, UINT message, WPARAM wParam, LPARAM) {
  if (HandleFrameCommand(page, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      ApplyPageFrame(page);
      char* heading = MakeAllUsersHeading(g_install.Header);
      SetDlgItemTextA(page, kHeading, heading);
      FreeAndClear(&heading);
      SetDlgItemTextA(page, kAllUsersBox, "Anyone who uses the computer (All Users)");
      CheckDlgButton(page, kAllUsersBox, BST_CHECKED);
      // GetUserNameA is given the whole 257 bytes. On failure the name becomes empty, so the box
      // reads Only for myself (""). The last byte is set to zero so the text always ends.
      char user[257] = "";
      DWORD size = sizeof user;
      if (!GetUserNameA(user, &size)) user[0] = '\0';
      user[256] = '\0';
      char* onlyMe = MakeOnlyMeText(user);
      SetDlgItemTextA(page, kOnlyMeBox, onlyMe);
      FreeAndClear(&onlyMe);
      CheckDlgButton(page, kOnlyMeBox, BST_UNCHECKED);
      // The template's third box is not used on this page.
      ShowWindow(GetDlgItem(page, kThirdBox), SW_HIDE);
      SetDlgItemTextA(page, kDescription, "");
      EnableWindow(GetDlgItem(page, kNextButton), TRUE);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        // Clicking either box clears the other, so at most one stays checked.
        case kAllUsersBox:
          CheckDlgButton(page, kOnlyMeBox, BST_UNCHECKED);
          UpdateScope(page);
          return TRUE;
        case kOnlyMeBox:
          CheckDlgButton(page, kAllUsersBox, BST_UNCHECKED);
          UpdateScope(page);
          return TRUE;
        case kNextButton:
          // RunAllUsersPage sets All Users before the page opens, so Next on an untouched page
          // ends with that scope.
          if (g_install.ShortcutScope != kShortcutsUnchosen) EndDialog(page, kPageNext);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// --- settings folder and folder confirmation
struct FolderPageArgs {
  int folderIndex;
  const char* label;
  const char* detail;
  const FolderSet* set;
  // The folder text: copied from DestFolders before the page opens. The settings page overwrites
  // it only with a folder that was accepted.
  char text[kPathBufferSize];
};

void EnableNextForText(HWND page) {
  char text[kPathBufferSize];
  GetDlgItemTextA(page, kFolderEdit, text, sizeof text);
  EnableWindow(GetDlgItem(page, kNextButton), text[0] != '\0');
}

INT_PTR CALLBACK SettingsFolderPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HandleFrameCommand(page, message, wParam)) return TRUE;
  // Messages that come before WM_INITDIALOG see a null args. Only the Next case uses args, and it
  // can only come after WM_INITDIALOG has stored it.
  FolderPageArgs* args = reinterpret_cast<FolderPageArgs*>(GetWindowLongPtrA(page, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(page, DWLP_USER, lParam);
      args = reinterpret_cast<FolderPageArgs*>(lParam);
      ApplyPageFrame(page);
      SetDlgItemTextA(page, kFolderEdit, args->text);
      EnableNextForText(page);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kFolderEdit:
          if (HIWORD(wParam) == EN_CHANGE) EnableNextForText(page);
          return TRUE;
        case kBrowseButton: {
          char title[128] = "";
          // The Browse dialog takes the page's window title as its title and starts at whatever
          // the edit box holds now.
          GetWindowTextA(page, title, sizeof title);
          char start[kPathBufferSize];
          GetDlgItemTextA(page, kFolderEdit, start, sizeof start);
          char* chosen = BrowseForFolder(g_install.MainWindow, title, "Select a folder for settings and image files",
                                         start);
          if (chosen) SetDlgItemTextA(page, kFolderEdit, chosen);
          FreeAndClear(&chosen);
          return TRUE;
        }
        case kNextButton: {
          char text[kPathBufferSize];
          GetDlgItemTextA(page, kFolderEdit, text, sizeof text);
          if (!CompleteSettingsFolder(text)) return TRUE;
          // The completed text goes back into the edit box before the acceptance checks, so the
          // user sees it even when the folder is refused.
          SetDlgItemTextA(page, kFolderEdit, text);
          if (!AcceptSettingsFolder(text)) return TRUE;
          lstrcpynA(args->text, text, kPathBufferSize);
          EndDialog(page, kPageNext);
          return TRUE;
        }
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK FolderConfirmPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HandleFrameCommand(page, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      FolderPageArgs* args = reinterpret_cast<FolderPageArgs*>(lParam);
      ApplyPageFrame(page);
      // FolderRequirement adds up the set's folders whose component is selected, or uses this one
      // folder when there is no set.
      uint32_t requirement =
          FolderRequirement(g_install.Header, g_install.ComponentSelected, args->folderIndex, args->set);
      char* text = MakeFolderConfirmText(args->label ? args->label : g_install.Header.ProductName,
                                         args->detail ? args->detail : g_install.Header.ProductVersion,
                                         requirement);
      SetDlgItemTextA(page, kDescription, text);
      FreeAndClear(&text);
      SetDlgItemTextA(page, kFolderEdit, args->text);
      // This page offers no edit handling. Next is enabled only for a non-empty stored folder, and
      // it ends the page without changing DestFolders.
      EnableWindow(GetDlgItem(page, kNextButton), args->text[0] != '\0');
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kNextButton:
          EndDialog(page, kPageNext);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// Takes ownership of the heap text and frees it after the page returns.
int ShowText(const char* templateName, char* text) {
  int result = ShowMessagePage(templateName, text);
  FreeAndClear(&text);
  return result;
}

}  // namespace

int RunAllUsersPage() {
  // On Windows 95 and 98 no scope is chosen and no page is shown.
  if (IsWin95() || IsWin98()) {
    g_install.ShortcutScope = kShortcutsUnchosen;
    return kPageNext;
  }
  ShortcutFolders folders = {Known(kCsidlPrograms), Known(kCsidlCommonPrograms), Known(kCsidlDesktopFolder),
                             Known(kCsidlCommonDesktop)};
  // When the decision needs no page, its scope is stored and the step goes on at once.
  ScopeDecision decision = DecideShortcutScope(false, folders);
  if (!decision.showPage) {
    g_install.ShortcutScope = decision.scope;
    return kPageNext;
  }
  // The page opens with All Users checked, and Next takes it as it stands.
  g_install.ShortcutScope = kShortcutsAllUsers;
  return static_cast<int>(RunPageUnlessExpress("INSTALLSELECT", AllUsersPage, 0));
}

int RunSettingsFolderPage(int folderIndex) {
  FolderPageArgs args = {folderIndex, nullptr, nullptr, nullptr, {}};
  lstrcpynA(args.text, g_install.DestFolders[folderIndex], kPathBufferSize);
  int result = static_cast<int>(
      RunPageUnlessExpress("INSTALLDIRECTORY2", SettingsFolderPage, reinterpret_cast<LPARAM>(&args)));
  // DestFolders changes only on Next. Back or cancel leave the earlier folder in place.
  if (result == kPageNext) lstrcpynA(g_install.DestFolders[folderIndex], args.text, kPathBufferSize);
  return result;
}

int RunFolderConfirmPage(int folderIndex, const char* label, const char* detail, const FolderSet* set) {
  FolderPageArgs args = {folderIndex, label, detail, set, {}};
  lstrcpynA(args.text, g_install.DestFolders[folderIndex], kPathBufferSize);
  return static_cast<int>(
      RunPageUnlessExpress("INSTALLDIRECTORY3", FolderConfirmPage, reinterpret_cast<LPARAM>(&args)));
}

int AskDesktopShortcut(const char* program) {
  int answer = ShowText("INSTALLYESNO", MakeDesktopQuestion(g_install.Header));
  // Any answer other than cancel or No is taken as Yes.
  if (answer == kPageCancelled) return kPageCancelled;
  if (answer == kIdNo) return kPageNext;
  // The desktop folder depends on the chosen scope. When it cannot be found, one message is shown
  // and the sequence goes on without a shortcut.
  char* desktop = GetSpecialFolder(DesktopFolderFor(g_install.ShortcutScope));
  if (!desktop) {
    ShowMessage(kMbOk | kMbIconExclamation | kMbSystemModal,
                "Error - could not create shortcut (can't find Desktop in current Windows)");
    return kPageNext;
  }
  ShortcutRequest request = {};
  // Each field is a list of pieces. The shortcut runs DestFolders[0] followed by program, starts
  // in DestFolders[0], and lies at desktop\ProductName.lnk.
  request.target[0] = g_install.DestFolders[0];
  request.target[1] = program;
  request.linkPath[0] = desktop;
  request.linkPath[1] = "\\";
  request.linkPath[2] = g_install.Header.ProductName;
  request.linkPath[3] = ".lnk";
  request.description[0] = g_install.Header.ProductName;
  request.workingFolder[0] = g_install.DestFolders[0];
  request.iconFile[0] = "";
  request.check = kCheckFolder;
  char* finalName = nullptr;
  // Only a shortcut that was made gets recorded. finalName, which may come back null and is then
  // recorded as empty, is freed in every case.
  if (MakeShortcut(request, &finalName)) {
    // Recorded like a group shortcut: what it runs, then where it lies.
    RecordShortcut(desktop, finalName ? finalName : "");
    char* runs = JoinTexts({g_install.DestFolders[0], program});
    AppendInstallRecord("desktop.shortcut.name", runs);
    AppendInstallRecord("desktop.shortcut.folder", desktop);
    AppendInstallRecord("desktop.shortcut.title", finalName ? finalName : "");
    FreeAndClear(&runs);
  }
  FreeAndClear(&finalName);
  FreeAndClear(&desktop);
  return kPageNext;
}

namespace {
// Set by AskStartNow and read by StartProductStep. It stays false until a Yes, so StartProductStep
// on its own starts nothing.
bool g_startNow = false;
}

int AskStartNow() {
  int answer = ShowText("INSTALLYESNO", MakeStartNowQuestion(g_install.Header));
  if (answer == kPageCancelled) return kPageCancelled;
  // Any answer other than Yes, including No, clears an earlier Yes.
  g_startNow = answer == kIdYes;
  return kPageNext;
}

int StartProductStep(const char* program) {
  if (!g_startNow) return kPageNext;
  char* path = JoinTexts({g_install.DestFolders[0], program});
  // The shell's result is not checked, and the step always goes on.
  OpenWithShell(g_install.MainWindow, path);
  FreeAndClear(&path);
  return kPageNext;
}

// The constant notice is passed straight to the page rather than through ShowText, because
// ShowText would free it.
int ShowRestartNotice() { return ShowMessagePage(kBackNextPage, kRestartNotice); }

// The older-DLL notice names DestFolders[0] as the place of the new DLLs.
int ShowOlderDllNotice() { return ShowText(kBackNextPage, MakeOlderDllNotice(g_install.DestFolders[0])); }

}  // namespace inst
