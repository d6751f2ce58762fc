// The KESTO SDK distribution's wizard sequence: welcome, administrator notice,
// licence, components, the two folder pages and the existing-folder warning,
// extraction, program group, notes and the closing notice.
#pragma once

#include "archive/extract.h"
#include "shell/wizard.h"

namespace inst {

const WizardSequence& SampleSequence();

// How the sequence's Install files step extracts: paths are collected, no
// record merge, same-named files purged under the SDK folder only.
constexpr ExtractOptions kSampleExtractOptions = {
    .CollectPaths = true,
    .MergeRecord = false,
    .PurgeMask = 1,
    .KeepNewer = false,
    .DriverFolderFilter = false,
};

// The folder pages' labels (each keeps its trailing blank).
constexpr char kSdkFolderLabel[] = "Library SDK and DLL(s) into SDK Folder ";
constexpr char kDllFolderLabel[] = "DLL(s) into Windows System Folder ";

}  // namespace inst
