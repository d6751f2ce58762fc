// The KESTO SDK distribution's wizard sequence: welcome, administrator notice,
// licence, components, the two folder pages and the existing-folder warning,
// extraction, program group, notes and the closing notice.
#pragma once

#include "engine/extract.h"
#include "shell/wizard.h"

namespace inst {

const WizardSequence& SampleSequence();

// The folder pages' labels (each keeps its trailing blank).
constexpr char kSdkFolderLabel[] = "Library SDK and DLL(s) into SDK Folder ";
constexpr char kDllFolderLabel[] = "DLL(s) into Windows System Folder ";

}  // namespace inst
