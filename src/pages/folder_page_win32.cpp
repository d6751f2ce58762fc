// The folder selection page (INSTALLDIRECTORY) for one of the DestFolders:
// a description, the drive list with free space, the folder and the folder
// picker. The page edits a copy of the folder; Next writes it back.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/install_state.h"
#include "core/page_result.h"
#include "pages/folder_rules.h"
#include "pages/page_frame_win32.h"
#include "pages/pages.h"
#include "text/text.h"
#include "winsvc/shell.h"

namespace inst {

namespace {

constexpr int kDriveList = 100;
constexpr int kFolderBox = 101;
constexpr int kBackButton = 102;
constexpr int kNextButton = 103;
constexpr int kDescription = 104;
constexpr int kBrowseButton = 112;

// What one showing of the page works on; lives on RunFolderPage's stack.
struct FolderPage {
  int folderIndex;
  const char* label;
  const char* detail;
  const FolderSet* set;
  char folder[kPathBufferSize];  // the working copy; DestFolders only on Next
  DriveList drives;              // in list order
};

FolderPage* PageOf(HWND page) { return reinterpret_cast<FolderPage*>(GetWindowLongPtrA(page, DWLP_USER)); }

void ReadFolderBox(HWND page, char text[kPathBufferSize]) {
  text[0] = '\0';
  GetDlgItemTextA(page, kFolderBox, text, kPathBufferSize);
}

void EnableNext(HWND page, const char* text) { EnableWindow(GetDlgItem(page, kNextButton), text[0] != '\0'); }

// The drive letter of the selected list entry; 0 when none is selected.
char SelectedDrive(HWND page) {
  const LRESULT selected = SendDlgItemMessageA(page, kDriveList, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return 0;
  const LRESULT data = SendDlgItemMessageA(page, kDriveList, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
  return data > 0 && data != LB_ERR ? static_cast<char>(data) : 0;
}

// A typed drive selects its list entry; Next needs some text.
void FolderTextChanged(HWND page) {
  char text[kPathBufferSize];
  ReadFolderBox(page, text);
  const int entry = FindDrive(PageOf(page)->drives, DriveLetterOf(text));
  if (entry >= 0) SendDlgItemMessageA(page, kDriveList, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
  EnableNext(page, text);
}

// A drive picked in the list replaces the folder's drive.
void DriveListChanged(HWND page) {
  const char letter = SelectedDrive(page);
  if (letter == 0) return;
  char text[kPathBufferSize];
  ReadFolderBox(page, text);
  ApplyDrivePick(text, letter);
  SetDlgItemTextA(page, kFolderBox, text);
}

void Browse(HWND page) {
  char* prompt = BrowsePrompt(g_install.Header, PageOf(page)->label);
  char caption[kPathBufferSize];
  GetWindowTextA(page, caption, sizeof caption);
  char start[kPathBufferSize];
  ReadFolderBox(page, start);
  char* chosen = BrowseForFolder(g_install.MainWindow, caption, prompt, start);
  FreeBlock(prompt);
  if (chosen == nullptr) return;
  SetDlgItemTextA(page, kFolderBox, chosen);
  FreeBlock(chosen);
  FolderTextChanged(page);
}

void Next(HWND page) {
  char text[kPathBufferSize];
  ReadFolderBox(page, text);
  if (RefuseNetworkFolder(text)) return;
  char drive = SelectedDrive(page);
  if (drive == 0) drive = FallbackDriveLetter(g_install.WindowsFolder);
  if (!CompleteFolderText(text, drive)) return;
  ResolveDotComponents(text);
  SetDlgItemTextA(page, kFolderBox, text);
  FolderPage* state = PageOf(page);
  if (!CheckFolderText(text, LongestEntryUnder(state->folderIndex, state->set))) return;
  if (!AcceptFolderText(text)) return;
  std::memcpy(state->folder, text, sizeof state->folder);
  EndDialog(page, kPageNext);
}

void Open(HWND page, FolderPage* state) {
  SetWindowLongPtrA(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  ApplyPageFrame(page);

  const uint32_t requirement =
      FolderRequirement(g_install.Header, g_install.ComponentSelected, state->folderIndex, state->set);
  char* description = FolderDescription(g_install.Header, state->label, state->detail, requirement);
  SetDlgItemTextA(page, kDescription, description);
  FreeBlock(description);

  ListDrives(g_install.Header.TotalUnpackedSize, &state->drives);
  HWND list = GetDlgItem(page, kDriveList);
  for (int i = 0; i < state->drives.count; ++i) {
    const DriveEntry& entry = state->drives.entries[i];
    const LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.text));
    if (at >= 0) SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(entry.letter));
  }
  const int selected = FindDrive(state->drives, DriveLetterOf(state->folder));
  if (selected >= 0) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);

  SetDlgItemTextA(page, kFolderBox, state->folder);
  EnableNext(page, state->folder);
}

INT_PTR CALLBACK FolderPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (HandleFrameCommand(page, message, wParam)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      Open(page, reinterpret_cast<FolderPage*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (PageOf(page) == nullptr) return FALSE;  // notifications before WM_INITDIALOG
      switch (LOWORD(wParam)) {
        case kFolderBox:
          FolderTextChanged(page);
          return TRUE;
        case kDriveList:
          DriveListChanged(page);
          return TRUE;
        case kBrowseButton:
          Browse(page);
          return TRUE;
        case kNextButton:
          Next(page);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

int RunFolderPage(int folderIndex, const char* label, const char* detail, const FolderSet* set) {
  if (folderIndex < 0 || folderIndex >= kFolderCount) return 0;
  // Static: the drive list and path copy are too large for a small stack frame
  // to be worth it, and only one page is open at a time.
  static FolderPage state;
  std::memset(&state, 0, sizeof state);
  state.folderIndex = folderIndex;
  state.label = label;
  state.detail = detail;
  state.set = set;
  std::memcpy(state.folder, g_install.DestFolders[folderIndex], sizeof state.folder);
  const int result = static_cast<int>(
      RunPageUnlessExpress("INSTALLDIRECTORY", FolderPageProc, reinterpret_cast<LPARAM>(&state)));
  if (result == kPageNext) StoreFolderChoice(state.folder, folderIndex, set);
  return result;
}

}  // namespace inst
