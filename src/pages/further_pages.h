// Pages the engine holds for sequences other than the sample's: the texts and
// rules of the all-users page, the settings folder and folder confirmation
// pages, the desktop and start-now questions, the restart and older-DLL
// notices, and the search for earlier copies of the installed DLLs.
#pragma once

#include <cstdint>

#include "format/header.h"

namespace inst {

// New heap texts (they end the installation when memory runs out).
char* MakeAllUsersHeading(const DistributionHeader& header);
char* MakeOnlyMeText(const char* userName);  // userName may be empty
char* MakeFolderConfirmText(const char* label, const char* detail, uint32_t requirement);
char* MakeDesktopQuestion(const DistributionHeader& header);
char* MakeStartNowQuestion(const DistributionHeader& header);
char* MakeOlderDllNotice(const char* sdkFolder);
extern const char kRestartNotice[];

// The settings folder page's Next: a text without a drive gets "C:" (there is
// no drive list), then the folder page's completion; false for an empty text.
bool CompleteSettingsFolder(char text[]);
// The settings folder page's own root question and the file refusal; true
// when the page may end with the folder.
bool AcceptSettingsFolder(const char* text);

// Every file below the Windows folder named like an installed DLL gets a
// warning of its own (InstalledFiles, newest first; depth first below).
void SearchEarlierDllCopies();

// The pages (further_pages_win32.cpp); each returns a PageResult.
struct FolderSet;
int RunAllUsersPage();
int RunSettingsFolderPage(int folderIndex);
int RunFolderConfirmPage(int folderIndex, const char* label, const char* detail, const FolderSet* set);
// On Yes the desktop question puts a shortcut to the product's program
// (DestFolders[0] + program) on the desktop the scope names and records it in
// install.ini; the start-now question only keeps the answer, and
// StartProductStep starts the program at the end when it was Yes.
int AskDesktopShortcut(const char* program);
int AskStartNow();
int StartProductStep(const char* program);
int ShowRestartNotice();
int ShowOlderDllNotice();

}  // namespace inst
