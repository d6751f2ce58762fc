// The wizard's pages and page-like steps. Each runs modally over the main
// window and returns a PageResult (core/page_result.h): 103 Next, 102 Back,
// 124 when the user confirmed "Terminate installation?". A page changes the
// install state only when it ends with Next.
#pragma once

namespace inst {

// Message pages: template "INSTALLBACKNEXT" or "INSTALLYESNO", with text shown
// in the page's text box. Yes and No end an INSTALLYESNO page with 6 and 7.
int ShowMessagePage(const char* templateName, const char* text);
extern const char kBackNextPage[];  // "INSTALLBACKNEXT", the name kept once

// A step's notice: the message page procedure on a modeless INSTALLFILES
// page, drawn once when opened. Closing it first services what was queued
// meanwhile; it answers 124 when the user confirmed "Terminate
// installation?" on it, else 0.
void OpenNoticePage(const char* text);
int CloseNoticePage();

enum WelcomeForm : int {
  kWelcomePlain = 0,   // a message page: product, version and platform
  kWelcomeChoice = 1,  // the INSTALLHELLO form with "Defaults" and "Custom"
};
int WelcomeStep(WelcomeForm form);

// Next at once on Windows 95, 98 and Me and for administrators; otherwise the
// notice that administrator rights are missing.
int AdminNoticeStep();

int RunLicencePage();
int RunComponentPage();

// Folders that also receive the chosen folder when a folder page ends with Next.
struct FolderSet {
  const int* folders;  // FolderIndex values
  int count;
};

// The folder page for DestFolders[folderIndex]; label and detail go into its
// description. set may be null.
int RunFolderPage(int folderIndex, const char* label, const char* detail, const FolderSet* set);

// The warning that the installation folder exists already.
int RunExistingFolderPage(const char* folder);

int RunNotesPage();
int RunClosingNoticePage();

}  // namespace inst
