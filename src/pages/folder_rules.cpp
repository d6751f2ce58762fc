/*
 * Holds the folder page's logic apart from its window: the requirement and description texts, the
 * drive list with free space, and the checks Next runs on a typed folder. The order of Next's
 * steps matters. RefuseNetworkFolder runs first; CompleteFolderText then gives the text an "X:\"
 * start, and ResolveDotComponents drops dot parts. CheckFolderText and AcceptFolderText then
 * refuse bad names, missing drives, overlong paths, the root and files. Only after all of them
 * does StoreFolderChoice copy the text into g_install.DestFolders. Each refusal of a non-empty
 * text shows a system-modal message box.
 */
#include "pages/folder_rules.h"

#include <cstring>

#include "core/text_or_end.h"
#include "format/safe_name.h"
#include "engine/payload_check.h"
#include "core/install_state.h"
#include "core/reports.h"
#include "platform/platform.h"
#include "text/format.h"
#include "text/text.h"
#include "winsvc/paths.h"

namespace inst {

namespace {

// Both the description and the drive lines use 2^20 bytes as the MiByte.
constexpr double kBytesPerMiByte = 1048576.0;

// Where a drive or a separator is put in front of part of a typed folder, the
// text is first cut to this many characters so that the result still fits a
// path buffer (257 + "C:" = 259).
constexpr size_t kKeptWhenInserting = kPathBufferSize - 3;

// Cuts text to kKeptWhenInserting characters and inserts piece at position at.
void CutAndInsert(char text[], size_t at, const char* piece) {
  size_t length = std::strlen(text);
  if (length > kKeptWhenInserting) length = kKeptWhenInserting;
  text[length] = '\0';
  const size_t pieceLength = std::strlen(piece);
  // The kept tail, its terminator included, moves right by the piece's length: "abc" at 0 with
  // "C:" becomes "C:abc". Callers insert only at 0, or at 2 once the text has a drive.
  std::memmove(text + at + pieceLength, text + at, length - at + 1);
  std::memcpy(text + at, piece, pieceLength);
}

void CopyFolder(char destination[kPathBufferSize], const char* folder) {
  destination[0] = '\0';
  // The buffer is emptied first, so the bounded append acts as a bounded copy.
  AppendBounded(destination, folder, kPathBufferSize);
}

}  // namespace

uint32_t FolderRequirement(const DistributionHeader& header, const int32_t componentSelected[],
                           int folderIndex, const FolderSet* set) {
  // Without a set, the requirement is the page's own folder's size, whether or not its component
  // is selected. With a set, only the selected folders in the set count, and the page's own folder
  // adds nothing unless it is listed.
  if (set == nullptr || set->folders == nullptr || set->count <= 0) {
    if (folderIndex < 0 || folderIndex >= kFolderCount) return 0;
    return header.FolderUnpackedSize[folderIndex];
  }
  uint32_t total = 0;
  // For the set {1, 3} with folder 3 unselected, the total is FolderUnpackedSize[1] alone.
  for (int i = 0; i < set->count; ++i) {
    const int folder = set->folders[i];
    if (folder < 0 || folder >= kFolderCount || componentSelected[folder] == 0) continue;
    total += header.FolderUnpackedSize[folder];
  }
  return total;
}

char* FolderDescription(const DistributionHeader& header, const char* label, const char* detail,
                        uint32_t requirement) {
  // A missing label or detail falls back to the product name or version from the header.
  return FormatText(256,
                    "Please select a drive and folder for installation of\n\n    %s  %s\n\n"
                    "requiring approximately %.3f MiByte of space.",
                    label != nullptr ? label : header.ProductName, detail != nullptr ? detail : header.ProductVersion,
                    requirement / kBytesPerMiByte);
}

char* BrowsePrompt(const DistributionHeader& header, const char* label) {
  return JoinTexts({"Select a folder for installation of  ", label != nullptr ? label : header.ProductName});
}

// Only fixed, remote and RAM-disk drives get a type name; null makes ListDrives skip a drive of
// any other type.
const char* DriveTypeName(unsigned driveType) {
  switch (driveType) {
    case kDriveFixed:
      return "Fixed";
    case kDriveRemote:
      return "Remote";
    case kDriveRamDisk:
      return "Ram Disk";
    default:
      return nullptr;
  }
}

bool FormatDriveLine(char* out, size_t capacity, char letter, const char* typeName, double freeBytes,
                     uint32_t totalUnpackedSize) {
  // Compares against the whole distribution's unpacked size rather than the page's requirement. A
  // drive with 5,000,000 free bytes and 6,000,000 to unpack shows "Insufficient Space".
  if (static_cast<double>(totalUnpackedSize) > freeBytes) {
    return FormatBuffer(out, capacity, "Drive %c \t- %s - Insufficient Space", letter, typeName);
  }
  return FormatBuffer(out, capacity, "Drive %c \t- %s - %.3f MiByte available", letter, typeName,
                    freeBytes / kBytesPerMiByte);
}

double DriveFreeBytes(const char* root) {
  uint32_t sectorsPerCluster = 0;
  uint32_t bytesPerSector = 0;
  uint32_t freeClusters = 0;
  // A missing query or a failed one counts as no free space. Such a drive shows as insufficient
  // unless nothing is to be unpacked, in which case it shows "0.000 MiByte available".
  if (Sys().QueryDiskFreeSpace == nullptr ||
      !Sys().QueryDiskFreeSpace(root, &sectorsPerCluster, &bytesPerSector, &freeClusters)) {
    return 0.0;
  }
  // The product is taken in double so it cannot wrap: 1000 free clusters of 8 sectors of 512 bytes
  // give 4096000 bytes.
  return static_cast<double>(freeClusters) * bytesPerSector * sectorsPerCluster;
}

void ListDrives(uint32_t totalUnpackedSize, DriveList* list) {
  list->count = 0;
  if (Sys().QueryDriveType == nullptr) return;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char root[] = {letter, ':', '\\', '\0'};
    const char* typeName = DriveTypeName(Sys().QueryDriveType(root));
    if (typeName == nullptr) continue;
    // The entry is filled in place and counted only when its line is formatted. A failed line
    // leaves the slot for the next drive to overwrite.
    DriveEntry& entry = list->entries[list->count];
    if (!FormatDriveLine(entry.text, sizeof entry.text, letter, typeName, DriveFreeBytes(root),
                         totalUnpackedSize)) {
      continue;
    }
    entry.letter = letter;
    ++list->count;
  }
}

char DriveLetterOf(const char* text) {
  // Needs a colon in the second place: "c:\x" gives 'C', while "\\server", "x" and a non-letter
  // before the colon give 0.
  if (text == nullptr || text[0] == '\0' || text[1] != ':') return 0;
  const char c = text[0];
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 'A' && c <= 'Z') return c;
  return 0;
}

int FindDrive(const DriveList& list, char letter) {
  // Zero, the no-drive letter, never matches an entry.
  if (letter == 0) return -1;
  for (int i = 0; i < list.count; ++i) {
    if (list.entries[i].letter == letter) return i;
  }
  return -1;
}

void ApplyDrivePick(char text[], char letter) {
  // The text first gets an "X:\" start, then its first byte takes the picked letter. An empty text
  // becomes "C:\", "Program" becomes "C:\Program", and "D:Tools" becomes "D:\Tools".
  if (text[0] == '\0') std::strcpy(text, "C:\\");
  if (text[1] != ':') CutAndInsert(text, 0, "C:");
  if (!IsPathSeparator(text[2])) CutAndInsert(text, 2, "\\");
  text[0] = letter;
}

// Used when no list entry is selected: the Windows folder's drive, or C when that has none.
char FallbackDriveLetter(const char* windowsFolder) {
  const char letter = DriveLetterOf(windowsFolder);
  return letter != 0 ? letter : 'C';
}

// Unlike ApplyDrivePick, this keeps a drive that was typed. "apps\" with drive 'D' becomes
// "D:\apps", and "C:\" stays whole because a bare root keeps its separator. False only for an
// empty text.
bool CompleteFolderText(char text[], char driveLetter) {
  if (text[0] == '\0') return false;
  if (text[1] != ':') {
    const char drive[] = {driveLetter, ':', '\0'};
    CutAndInsert(text, 0, drive);
  }
  if (!IsPathSeparator(text[2])) CutAndInsert(text, 2, "\\");
  const size_t length = std::strlen(text);
  if (length > 3 && IsPathSeparator(text[length - 1])) text[length - 1] = '\0';
  return true;
}

bool RefuseNetworkFolder(const char* text) {
  // Only a text whose first two bytes are both separators, as in "\\server\share", is refused;
  // everything else goes on to CompleteFolderText.
  if (!IsPathSeparator(text[0]) || !IsPathSeparator(text[1])) return false;
  ShowMessage(kMbOk | kMbIconExclamation | kMbSystemModal,
              "Network paths cannot be installed to.\n\nSelect a folder on a drive!");
  return true;
}

void ResolveDotComponents(char text[]) {
  NormalizePath(text, false);
  // What NormalizePath keeps above the root: "C:\..\..\x" is C:\x to Windows.
  char* const after = text + 3;
  // A final ".." with no separator after it is dropped too, so "C:\.." ends as "C:\". The text is
  // expected to start with "X:\", as CompleteFolderText leaves it.
  while (after[0] == '.' && after[1] == '.' && (after[2] == '\\' || after[2] == '\0')) {
    std::memmove(after, after + (after[2] == '\\' ? 3 : 2), std::strlen(after) + 1);
  }
  const size_t length = std::strlen(text);
  // Drops a separator the stripping can leave at the end, but never the root's own.
  if (length > 3 && text[length - 1] == '\\') text[length - 1] = '\0';
}

bool CheckFolderText(const char* text, size_t longestEntry) {
  constexpr unsigned kWarning = kMbOk | kMbIconExclamation | kMbSystemModal;
  // Relies on the "X:\" start that CompleteFolderText guarantees; the name checks look only at
  // what follows it.
  const char* const path = text + 3;  // after "X:\"
  for (const char* p = path; *p != '\0'; ++p) {
    // Forbidden bytes are reported before the wider name check so that the message can name the
    // byte; control bytes are shown as '?'.
    if (IsForbiddenNameCharacter(*p)) {
      ShowMessage(kWarning, "The character '%c' is not allowed\nin a folder name.\n\nSelect a different folder!",
                  static_cast<unsigned char>(*p) < 32 ? '?' : *p);
      return false;
    }
  }
  // An empty remainder is the root itself, which IsSafeRelativePath would refuse as an empty part.
  // The root is instead questioned later in AcceptFolderText.
  if (path[0] != '\0' && !IsSafeRelativePath(path)) {
    ShowMessage(kWarning, "Windows does not allow the folder name\n%s\n\nSelect a different folder!", path);
    return false;
  }
  const char root[] = {text[0], ':', '\\', '\0'};
  const char letter = DriveLetterOf(text);
  // With no drive-type query available, every folder is refused here.
  if (letter == 0 || Sys().QueryDriveType == nullptr || Sys().QueryDriveType(root) == kDriveNoRootDir) {
    ShowMessage(kWarning, "Drive %c: does not exist.\n\nSelect a different folder!", text[0]);
    return false;
  }
  // The folder, one separator and the longest entry name must fit in kPathBufferSize - 1
  // characters. With a 259-character limit, a 240-character folder and a 30-character entry need
  // 271, so the message reports 12 too many. A longestEntry of 0 skips the check.
  const size_t needed = std::strlen(text) + 1 + longestEntry;
  if (longestEntry > 0 && needed > kPathBufferSize - 1) {
    ShowMessage(kWarning,
                "The folder path is %u character(s) too long\nfor the files to be installed.\n\n"
                "Select a shorter folder!",
                static_cast<unsigned>(needed - (kPathBufferSize - 1)));
    return false;
  }
  return true;
}

size_t LongestEntryUnder(int folderIndex, const FolderSet* set) {
  // The page's folder and every folder in its set receive the same path, so the longest entry
  // among all of them bounds it.
  size_t longest = LongestEntryName(folderIndex);
  if (set == nullptr || set->folders == nullptr) return longest;
  for (int i = 0; i < set->count; ++i) {
    const size_t length = LongestEntryName(set->folders[i]);
    if (length > longest) longest = length;
  }
  return longest;
}

void ReportFolderIsFile() {
  ShowMessage(kMbOk | kMbIconExclamation | kMbSystemModal,
              "The 'folder' path entered\nalready exists as a file.\n\nSelect a different folder!");
}

bool AcceptFolderText(const char* text) {
  // A bare root such as "D:\" is three characters long. Answering Yes to "Select a different
  // folder?" keeps the page open; No accepts the root.
  if (std::strlen(text) == 3 &&
      ShowMessage(kMbYesNo | kMbIconQuestion | kMbSystemModal,
                  "Installation into the root folder\nis not recommended.\n\nSelect a different folder?") ==
          kIdYes) {
    return false;
  }
  // A path that exists but is not a directory is refused; a path that does not exist yet passes.
  if (GetPathAttributes(text) != -1 && !IsDirectory(text)) {
    ReportFolderIsFile();
    return false;
  }
  return true;
}

void StoreFolderChoice(const char* folder, int folderIndex, const FolderSet* set) {
  // Each folder in the set gets the same text as the page's folder. Indices outside 0 to
  // kFolderCount - 1 are skipped, and a set with no folders changes nothing more.
  if (folderIndex >= 0 && folderIndex < kFolderCount) CopyFolder(g_install.DestFolders[folderIndex], folder);
  if (set == nullptr || set->folders == nullptr) return;
  for (int i = 0; i < set->count; ++i) {
    const int other = set->folders[i];
    if (other >= 0 && other < kFolderCount) CopyFolder(g_install.DestFolders[other], folder);
  }
}

}  // namespace inst
