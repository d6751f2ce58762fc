#include "shell/wizard.h"

#include "core/install_state.h"
#include "core/page_result.h"
#include "core/reports.h"
#include "platform/platform.h"
#include "winsvc/paths.h"

namespace inst {

namespace {

const WizardRow* FindRow(const WizardSequence& sequence, WizardState step) {
  for (size_t i = 0; i < sequence.count; ++i) {
    if (sequence.rows[i].step == step) return &sequence.rows[i];
  }
  return nullptr;
}

[[noreturn]] void EndWithMessage(const char* text) {
  if (g_install.ExpressMode == 0) ExitMessage(text);
  QuietExit();
}

}  // namespace

bool SkipRuleHolds(SkipRule rule) {
  switch (rule) {
    case kSkipNever:
      return false;
    case kSkipUnlessSdkSelected:
      return g_install.ComponentSelected[0] == 0;
    case kSkipUnlessDllSelected:
      return g_install.ComponentSelected[1] == 0;
    case kSkipUnlessSdkFolderExists:
      return g_install.ComponentSelected[0] == 0 || !IsDirectory(g_install.DestFolders[0]);
    case kSkipUnlessRestartRequired:
      return g_install.RestartRequired == 0;
  }
  return false;
}

int InstallDoneStep() { EndWithMessage("Install complete."); }

int UnpackingDoneStep() { EndWithMessage("Unpacking complete."); }

void RunWizard(const WizardSequence& sequence, const StepBindings& bindings) {
  g_install.CurrentState = kStepWelcome;
  for (;;) {
    const WizardRow* row = FindRow(sequence, g_install.CurrentState);
    StepFunction action = row && row->action >= 0 && row->action < kActionCount ? bindings.at[row->action] : nullptr;
    if (!action) FatalError("Install error (err=12).");
    if (SkipRuleHolds(row->skip)) {
      // PreviousState stays: Back from the step after a skipped one leads
      // where the skipped step's predecessor said.
      g_install.NextState = row->skipTo;
      g_install.CurrentState = row->skipTo;
      continue;
    }
    g_install.PreviousState = row->backTo;
    g_install.NextState = row->nextTo;
    // Every step before the files are installed leaves the machine as it
    // was; the exit code tells which side of that line the run ended on.
    const bool installsFiles = row->action == kActionInstallFiles;
    if (installsFiles) g_install.Stage = kStageWriting;
    int result = action();
    if (installsFiles) g_install.Stage = kStageInstalled;
    switch (result) {
      case kPageNext:
        g_install.CurrentState = g_install.NextState;
        break;
      case kPageBack:
        g_install.CurrentState = g_install.PreviousState;
        break;
      case kPageCancelled:
        CancelExit();
      case kPageNotShown:
        FatalError("Install error (err=10).");
      case kPageEndTerminated:
        FatalError(nullptr);
      case kPageEndQuietly:
        if (g_install.ProgramFile) {
          Sys().Close(g_install.ProgramFile);
          g_install.ProgramFile = nullptr;
        }
        CancelExit();  // a page that ends the run has the user's say
      default:
        FatalError("Install error (err=11).");
    }
  }
}

}  // namespace inst
