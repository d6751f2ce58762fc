/*
 * Defines the sample product's wizard as one constant table in which each row names a step, the
 * action bound to it, a skip rule with the step it skips to, and the steps that Back and Next lead
 * to. SampleSequence hands out that single table, which the wizard walks row by row.
 */
#include "shell/sample_sequence.h"

namespace inst {

namespace {

// Back only ever leads to Welcome or Components; from Install files on every
// step names itself, so there is no way back over the extraction.
constexpr WizardRow kSampleRows[] = {
    // step                action                  skip rule                   skip to             back to            next to
    {kStepWelcome,         kActionWelcomePlain,    kSkipNever,                 0,                  kStepWelcome,      kStepAdminNotice},
    {kStepAdminNotice,     kActionAdminNotice,     kSkipNever,                 0,                  kStepWelcome,      kStepLicence},
    {kStepLicence,         kActionLicence,         kSkipNever,                 0,                  kStepWelcome,      kStepComponents},
    {kStepComponents,      kActionComponents,      kSkipNever,                 0,                  kStepComponents,   kStepSdkFolder},
    {kStepSdkFolder,       kActionSdkFolder,       kSkipUnlessSdkSelected,     kStepDllFolder,     kStepComponents,   kStepDllFolder},
    {kStepDllFolder,       kActionDllFolder,       kSkipUnlessDllSelected,     kStepInstallFiles,  kStepComponents,   kStepExistingFolder},
    {kStepExistingFolder,  kActionExistingFolder,  kSkipUnlessSdkFolderExists, kStepInstallFiles,  kStepComponents,   kStepInstallFiles},
    {kStepInstallFiles,    kActionInstallFiles,    kSkipNever,                 0,                  kStepInstallFiles, kStepProgramGroup},
    {kStepProgramGroup,    kActionProgramGroup,    kSkipUnlessSdkSelected,     kStepNotes,         kStepProgramGroup, kStepNotes},
    {kStepNotes,           kActionNotes,           kSkipUnlessSdkSelected,     kStepFinish,        kStepNotes,        kStepFinish},
    {kStepFinish,          kActionClosingNotice,   kSkipNever,                 0,                  kStepFinish,       kStepInstallDone},
    {kStepInstallDone,     kActionInstallDone,     kSkipNever,                 0,                  kStepInstallDone,  kStepInstallDone},
    {kStepUnpackingDone,   kActionUnpackingDone,   kSkipNever,                 0,                  kStepUnpackingDone, kStepUnpackingDone},
};

// The count follows the table (13 rows now), so adding a row needs no edit here. With neither SDK
// nor DLL selected, the SDK folder row skips to the DLL folder row, whose own rule then skips to
// Install files.
constexpr WizardSequence kSample = {kSampleRows, sizeof kSampleRows / sizeof kSampleRows[0]};

}  // namespace

// A constexpr table is constant-initialised, so callers may use the reference at any time, even
// before other statics are set up.
const WizardSequence& SampleSequence() { return kSample; }

}  // namespace inst
