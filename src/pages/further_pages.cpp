/*
 * Builds the heap texts of the further pages from the header's product fields and the values
 * passed in, and keeps the settings folder page's Next rules, which reuse the folder page's
 * completion before asking their own root question and file refusal. The DLL search takes each
 * InstalledFiles entry whose path ends in ".dll" in any case and walks the whole Windows folder
 * depth first for files with the same name part, warning once per match. Callers free every text
 * made here.
 */
#include "pages/further_pages.h"

#include <cstring>

#include "core/install_state.h"
#include "core/reports.h"
#include "core/text_or_end.h"
#include "pages/folder_rules.h"
#include "platform/platform.h"
#include "text/text.h"
#include "winsvc/paths.h"

namespace inst {

const char kRestartNotice[] = "Please restart Windows for the SORVI(R) frame grabber's driver to take effect.";

char* MakeAllUsersHeading(const DistributionHeader& header) {
  return JoinTexts({"Please select whether ", header.ProductName, " ", header.ProductVersion,
                    " software is to be installed for:"});
}

char* MakeOnlyMeText(const char* userName) { return JoinTexts({"Only for myself (\"", userName, "\")"}); }

char* MakeFolderConfirmText(const char* label, const char* detail, uint32_t requirement) {
  // The requirement is in bytes and is shown in MiByte with three decimals: 3145728 bytes divided
  // by 1048576.0 shows as 3.000.
  return FormatText(256, "Installing  \n\n    %s  %s\n\nrequiring approximately %.3f MiByte of space.", label,
                    detail, requirement / 1048576.0);
}

char* MakeDesktopQuestion(const DistributionHeader& header) {
  const char* name = header.ProductName;
  return JoinTexts({"Create a shortcut to ", name, " on the desktop?\n\n",
                    "Click 'Yes' to create a shortcut now, allowing ", name,
                    " to be started by clicking the shortcut.\n\n", "If you click 'No', ", name,
                    " can be started by using the Windows' 'Start' button."});
}

char* MakeStartNowQuestion(const DistributionHeader& header) {
  const char* name = header.ProductName;
  return JoinTexts({"Start ", name, " ", header.ProductPlatform, " now?\n\n", "Click 'Yes' to start ", name,
                    " now and have it finish the software setup.\n\n", "If you click 'No', ", name,
                    " will finish the software setup whenever it is first started."});
}

char* MakeOlderDllNotice(const char* sdkFolder) {
  return JoinTexts({"Are you installing an updated, newer, version of KESTO for Windows?\nDid you previously copy "
                    "the DLL(s) from an older version of KESTO into the Windows directory (typically, so the DLL(s) "
                    "can be found and used by an application run in any directory)?\n\nIf so, be sure to replace "
                    "the DLL(s) with new versions from ",
                    sdkFolder, "; otherwise Windows will continue using the older DLL(s)!"});
}

bool CompleteSettingsFolder(char text[]) {
  if (text[0] == '\0') return false;
  // DriveLetterOf gives 0 when the text does not begin with a letter and a colon, so "Data\Images"
  // is completed with C, while "d:\x" keeps its own drive.
  return CompleteFolderText(text, DriveLetterOf(text) ? DriveLetterOf(text) : 'C');
}

bool AcceptSettingsFolder(const char* text) {
  PathParts parts;
  SplitPath(text, &parts);
  // Any answer to the root question other than No refuses the folder, so the page stays open for
  // another choice; only No keeps the root.
  if (IsRootPath(parts) &&
      ShowMessage(kMbYesNo | kMbIconQuestion | kMbSystemModal,
                  "Use of  the root folder\nis not recommended.\n\nSelect a different folder?") != kIdNo) {
    return false;
  }
  // The path counts as a file when IsPlainFile says so, or when it has attributes that are not a
  // directory's. A path that does not exist at all passes, so a folder still to be made is
  // accepted.
  if (IsPlainFile(text) || (GetPathAttributes(text) != -1 && !IsDirectory(text))) {
    ReportFolderIsFile();
    return false;
  }
  return true;
}

namespace {

// Only A..Z are folded to lower case, so all other bytes must match exactly. The result is true
// only when both texts end at the same place.
bool SameIgnoringCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// Returns the text after the last separator, or the whole path when it has none: "C:\x\a.dll"
// gives "a.dll".
const char* NamePart(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (IsPathSeparator(*p)) name = p + 1;
  }
  return name;
}

// An empty path or a path without readable attributes ends the branch silently. A null child path
// from a failed join is caught by the same first check.
void Search(const char* path, const char* name) {
  if (!path || path[0] == '\0') return;
  int32_t attributes = GetPathAttributes(path);
  if (attributes == -1) return;
  if (attributes & kAttrDirectory) {
    char* pattern = TryJoinTexts({path, "\\", "*.*"});
    if (!pattern || !Sys().ListFirst) {
      FreeAndClear(&pattern);
      return;
    }
    FoundFile found;
    PlatformFind* listing = Sys().ListFirst(pattern, &found);
    FreeAndClear(&pattern);
    if (!listing) return;
    do {
      // A continue in a do-while goes to the condition, so ListNext still moves the listing on
      // past "." and "..".
      if (std::strcmp(found.longName, ".") == 0 || std::strcmp(found.longName, "..") == 0) continue;
      char* below = TryJoinTexts({path, "\\", found.longName});
      Search(below, name);
      FreeAndClear(&below);
    } while (Sys().ListNext(listing, &found));
    Sys().ListClose(listing);
    return;
  }
  // Only non-directories are compared, and only their name part, so a folder named like the DLL
  // never warns.
  if (SameIgnoringCase(NamePart(path), name)) {
    ShowMessage(kMbOk | kMbIconExclamation | kMbSystemModal,
                "A previous copy of\n    %s\nhas been found at\n    %s\n\nAs the previous copy was not created by "
                "this installation utility; the previous copy will not automatically be removed or updated.",
                name, path);
  }
}

bool EndsInDll(const char* path) {
  size_t length = std::strlen(path);
  // The length check keeps path + length - 4 inside the text: "A.DLL" matches, and a bare "dll"
  // does not.
  return length >= 4 && SameIgnoringCase(path + length - 4, ".dll");
}

}  // namespace

void SearchEarlierDllCopies() {
  for (const InstalledFile* file = g_install.InstalledFiles; file; file = file->next) {
    // Each DLL entry starts a walk of its own, so two installed DLLs with the same name part warn
    // twice for each match.
    if (file->path && EndsInDll(file->path)) Search(g_install.WindowsFolder, NamePart(file->path));
  }
}

}  // namespace inst
