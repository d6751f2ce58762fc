/*
 * Lays out the demo wizard as a constant table with one row per step: the action the step runs, a
 * skip rule with the step taken when the step is skipped, and the Back and Next targets. Two rows
 * carry a skip rule. The existing-folder page appears only when the SDK folder exists, and
 * otherwise Next goes straight to the folder confirmation. The restart notice appears only when a
 * restart is required, and otherwise the DLL search follows. In every row whose rule is
 * kSkipNever, the skip target is 0 and goes unused. The last row names itself as Next, so the walk
 * ends there.
 */
#include "shell/demo_sequence.h"

namespace inst {

namespace {

// Back leads to the program folder page from the pages that depend on it;
// from the Java choice on (it has no Back) every step names itself.
constexpr WizardRow kDemoRows[] = {
    // step                 action                   skip rule                   skip to             back to               next to
    {kStepWelcome,          kActionWelcomePlain,     kSkipNever,                 0,                  kStepWelcome,         kStepAdminNotice},
    {kStepAdminNotice,      kActionAdminNotice,      kSkipNever,                 0,                  kStepWelcome,         kStepLicence},
    {kStepLicence,          kActionLicence,          kSkipNever,                 0,                  kStepWelcome,         kStepAllUsers},
    {kStepAllUsers,         kActionAllUsers,         kSkipNever,                 0,                  kStepWelcome,         kStepSdkFolder},
    {kStepSdkFolder,        kActionSdkFolder,        kSkipNever,                 0,                  kStepAllUsers,        kStepSettingsFolder},
    {kStepSettingsFolder,   kActionSettingsFolder,   kSkipNever,                 0,                  kStepSdkFolder,       kStepExistingFolder},
    {kStepExistingFolder,   kActionExistingFolder,   kSkipUnlessSdkFolderExists, kStepFolderConfirm, kStepSdkFolder,       kStepFolderConfirm},
    {kStepFolderConfirm,    kActionFolderConfirm,    kSkipNever,                 0,                  kStepSdkFolder,       kStepJavaRuntime},
    {kStepJavaRuntime,      kActionJavaRuntime,      kSkipNever,                 0,                  kStepJavaRuntime,     kStepInstallFiles},
    {kStepInstallFiles,     kActionInstallFiles,     kSkipNever,                 0,                  kStepInstallFiles,    kStepDriver},
    {kStepDriver,           kActionDriver,           kSkipNever,                 0,                  kStepDriver,          kStepRestartNotice},
    {kStepRestartNotice,    kActionRestartNotice,    kSkipUnlessRestartRequired, kStepDllSearch,     kStepRestartNotice,   kStepDllSearch},
    {kStepDllSearch,        kActionDllSearch,        kSkipNever,                 0,                  kStepDllSearch,       kStepOlderDllNotice},
    {kStepOlderDllNotice,   kActionOlderDllNotice,   kSkipNever,                 0,                  kStepOlderDllNotice,  kStepDesktopShortcut},
    {kStepDesktopShortcut,  kActionDesktopShortcut,  kSkipNever,                 0,                  kStepDesktopShortcut, kStepStartNow},
    {kStepStartNow,         kActionStartNow,         kSkipNever,                 0,                  kStepStartNow,        kStepInstallDone},
    {kStepInstallDone,      kActionInstallDone,      kSkipNever,                 0,                  kStepInstallDone,     kStepInstallDone},
};

// The row count comes from the array's size, so adding or removing a row needs no other change.
constexpr WizardSequence kDemo = {kDemoRows, sizeof kDemoRows / sizeof kDemoRows[0]};

}  // namespace

// Returns the same constant table every time; it has static storage and stays valid for the whole
// run.
const WizardSequence& DemoSequence() { return kDemo; }

}  // namespace inst
