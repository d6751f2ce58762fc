// The wizard: one loop over a step table. Each row names a step, the action
// that runs it (a page, or work without a page), an optional skip rule with the
// step to go to instead, and where Back and Next lead from it. The loop never
// returns; every way through it ends the process.
//
// Tables are data: a product's sequence is an array of WizardStep rows, and
// the actions are bound separately (an array of functions indexed by
// StepAction), so the rules of a sequence can be walked in native tests with
// scripted pages while the stub binds the real ones.
#pragma once

#include <cstddef>

#include "core/install_state.h"

namespace inst {

// The engine's steps; WizardState values (0 names no step).
enum WizardStep : WizardState {
  kStepWelcome = 1,
  kStepAdminNotice,
  kStepLicence,
  kStepComponents,
  kStepSdkFolder,
  kStepDllFolder,
  kStepExistingFolder,
  kStepInstallFiles,
  kStepProgramGroup,
  kStepNotes,
  kStepFinish,
  kStepInstallDone,
  kStepUnpackingDone,
  // Steps of sequences other than the sample's (shell/demo_sequence.h).
  kStepAllUsers,
  kStepSettingsFolder,
  kStepFolderConfirm,
  kStepJavaRuntime,
  kStepDriver,
  kStepRestartNotice,
  kStepDllSearch,
  kStepOlderDllNotice,
  kStepDesktopShortcut,
  kStepStartNow,
};

// What a step does; an index into the bound actions.
enum StepAction : int {
  kActionWelcomePlain,
  kActionAdminNotice,
  kActionLicence,
  kActionComponents,
  kActionSdkFolder,
  kActionDllFolder,
  kActionExistingFolder,
  kActionInstallFiles,
  kActionProgramGroup,
  kActionNotes,
  kActionClosingNotice,
  kActionInstallDone,
  kActionUnpackingDone,
  kActionAllUsers,
  kActionSettingsFolder,
  kActionFolderConfirm,
  kActionJavaRuntime,
  kActionDriver,
  kActionRestartNotice,
  kActionDllSearch,
  kActionOlderDllNotice,
  kActionDesktopShortcut,
  kActionStartNow,
  kActionCount,
};

// When a step is passed over without being run.
enum SkipRule : int {
  kSkipNever,
  kSkipUnlessSdkSelected,     // ComponentSelected[0] is 0
  kSkipUnlessDllSelected,     // ComponentSelected[1] is 0
  kSkipUnlessSdkFolderExists, // ComponentSelected[0] is 0 or DestFolders[0] is no folder
  kSkipUnlessRestartRequired, // RestartRequired is 0
};

struct WizardRow {
  WizardState step;
  StepAction action;
  SkipRule skip;
  WizardState skipTo;
  WizardState backTo;  // put into PreviousState before the action runs
  WizardState nextTo;  // put into NextState
};

struct WizardSequence {
  const WizardRow* rows;
  size_t count;
};

// A step's action returns a PageResult (core/page_result.h).
using StepFunction = int (*)();
// One function per StepAction, at the action's index; a null entry is an
// action this build lacks (a row that names it is an install error).
struct StepBindings {
  StepFunction at[kActionCount];
};

// Whether rule holds for the install state as it is now.
bool SkipRuleHolds(SkipRule rule);

// Runs sequence from Welcome with the given bindings; never returns.
[[noreturn]] void RunWizard(const WizardSequence& sequence, const StepBindings& bindings);

// The end states: "Install complete." / "Unpacking complete.", or a quiet end
// in ExpressMode. Never return; typed as steps so a table can bind them.
int InstallDoneStep();
int UnpackingDoneStep();

}  // namespace inst
