// The demo product's wizard sequence: the engine's optional pages and steps
// at their places around the extraction. Before it: the all-users page, the
// program, settings and confirmation folder pages and the Java runtime
// choice; after it: the frame grabber's driver, the restart notice when a
// board asked for one, the search for earlier DLL copies and the older-DLL
// notice, then the desktop shortcut and start-now questions.
//
// The demo's folders: 0 the program folder, 1 its private Java runtime
// (DestFolders[0] + "\jre", deselected when the user keeps the system's
// Java), 2 the folder for saved settings and images.
#pragma once

#include "engine/extract.h"
#include "shell/wizard.h"

namespace inst {

const WizardSequence& DemoSequence();

// Driver folders of other Windows releases are left out; every written path
// is kept for the search for earlier DLL copies. Nothing is purged: the
// purge removes every same-named file under the folder before an entry is
// written, and the demo's driver folders carry files of the same names
// (devcon.exe for each processor, zamodrv2.inf and zamodrv6.inf for each
// Windows), so it would delete what this installation has just written.
constexpr ExtractOptions kDemoExtractOptions = {
    .CollectPaths = true,
    .MergeRecord = false,
    .PurgeMask = 0,
    .KeepNewer = false,
    .DriverFolderFilter = true,
};

constexpr int kDemoJavaFolder = 1;
constexpr int kDemoSettingsFolder = 2;

// The product's main program, below DestFolders[0]: the desktop shortcut's
// target and what start-now starts.
constexpr char kDemoProgram[] = "\\Program\\drav.exe";
// The private runtime's folder below DestFolders[0] (where the Java choice
// looks for an earlier one).
constexpr char kDemoJavaSubfolder[] = "\\jre";
// The program folder page's label (with its trailing blank).
constexpr char kDemoFolderLabel[] = "DRAV program and DLL(s) into Program Folder ";
// Below the user's documents folder: the settings folder's proposal.
constexpr char kDemoSettingsSubfolder[] = "\\DRAV Data";

// The PCI hardware id (after "PCI\") of the demo's frame grabber.
constexpr char kDemoBoardId[] = "VEN_5A4D&DEV_0A01";

}  // namespace inst
