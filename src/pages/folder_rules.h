// The folder page's rules: its description, the drive list, how a typed folder
// gets its drive and separator, and what Next asks before it accepts a folder.
// The page itself (folder_page_win32.cpp) only moves texts between these and
// its controls. Folder texts live in buffers of kPathBufferSize bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/header.h"
#include "pages/pages.h"

namespace inst {

// --- description

// What the page's folder must hold: FolderUnpackedSize of its own folder, or
// with a non-empty set the sum over the set's folders whose component is
// selected. Folder numbers outside 0..15 count nothing.
uint32_t FolderRequirement(const DistributionHeader& header, const int32_t componentSelected[],
                           int folderIndex, const FolderSet* set);

// The page's description; a null label stands for the product name, a null
// detail for the product version. New heap text (ends the installation when
// memory runs out).
char* FolderDescription(const DistributionHeader& header, const char* label, const char* detail,
                        uint32_t requirement);

// The Browse dialog's prompt for the label (null: the product name). New heap text.
char* BrowsePrompt(const DistributionHeader& header, const char* label);

// --- the drive list

// "Fixed", "Remote" or "Ram Disk"; null for every type that is not listed.
const char* DriveTypeName(unsigned driveType);

// One line of the list into out; false when it does not fit (the drive is
// then left out). Free space is compared with the whole distribution's size.
bool FormatDriveLine(char* out, size_t capacity, char letter, const char* typeName, double freeBytes,
                     uint32_t totalUnpackedSize);

// The free bytes of a root ("C:\"), in floating point so that no product of
// the three figures overflows; 0 when they cannot be read.
double DriveFreeBytes(const char* root);

struct DriveEntry {
  char letter;    // 'A'..'Z', also the list item's data
  char text[80];  // "Drive C \t- Fixed - 1234.567 MiByte available"
};

// Fixed, network and RAM drives A..Z in letter order, in list order.
struct DriveList {
  DriveEntry entries[26];
  int count;
};

void ListDrives(uint32_t totalUnpackedSize, DriveList* list);

// The upper-case drive letter of a text beginning with a letter and a colon; 0 otherwise.
char DriveLetterOf(const char* text);

// The list position of the letter's drive, -1 when it is not listed (or letter is 0).
int FindDrive(const DriveList& list, char letter);

// --- editing the folder text

// Picking a drive in the list: the text keeps its folder part and takes the
// drive (an empty text becomes the drive's root).
void ApplyDrivePick(char text[], char letter);

// The drive a typed folder without one goes to when no list entry is
// selected: the Windows folder's drive, else C.
char FallbackDriveLetter(const char* windowsFolder);

// Next, first half: completes the typed text in place with driveLetter and a
// colon when it has no drive, a separator after the colon, and no final
// separator unless it is a root. False for an empty text (Next does nothing).
bool CompleteFolderText(char text[], char driveLetter);

// Next, before completing: a network path (two separators first) is refused
// with a message -- the installer writes through drive letters only. True
// when the text may be completed.
bool RefuseNetworkFolder(const char* text);

// Next, after completing: "." and ".." components are resolved in place
// (".." above the root stays at the root, as Windows takes it), so that
// what the page shows is where the files go.
void ResolveDotComponents(char text[]);

// Next, on the resolved text: refuses with a message a name Windows forbids
// (characters < > : " | ? * or control characters, a device name such as
// NUL or COM1, a name ending in a dot or a blank), a drive that does not
// exist, and a folder too long for its longest entry path (longestEntry
// characters after the folder and a separator) to fit 259 characters.
// Nothing is made. True when the folder may be used.
bool CheckFolderText(const char* text, size_t longestEntry);

// The longest entry name that goes under the page's folder and its set.
size_t LongestEntryUnder(int folderIndex, const FolderSet* set);

// Next, second half, on a completed text: asks whether a root folder should
// be changed and refuses a path that exists as a file. True when the page may
// end with this folder.
bool AcceptFolderText(const char* text);

// Tells the user that the folder typed exists as a file (this page's and the
// settings folder page's message).
void ReportFolderIsFile();

// After Next: the folder goes into DestFolders of the page's folder and of
// every folder of the set.
void StoreFolderChoice(const char* folder, int folderIndex, const FolderSet* set);

}  // namespace inst
