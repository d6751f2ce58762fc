/*
 * Runs a product's step table as a state machine. From row 0, each row is either skipped by its
 * rule or handed to its bound function, and the result picks the next row through g_install's
 * NextState and PreviousState. Other results end the process. Stage marks the extraction so that
 * only a run whose files were installed registers itself at the end, and every step's result goes
 * to the log.
 */
#include "shell/wizard.h"

#include "core/install_state.h"
#include "core/log.h"
#include "core/page_result.h"
#include "core/reports.h"
#include "engine/registration.h"
#include "platform/platform.h"
#include "winsvc/paths.h"

namespace inst {

namespace {

// A step outside the table gives null, which RunWizard turns into err=12.
const ProductStep* FindRow(const ProductDescription& product, WizardState step) {
  return step >= 0 && step < product.stepCount ? &product.steps[step] : nullptr;
}

// How each step ended, in the log: its row, kind and result.
void LogStep(const ProductStep& row, int result) {
  // Indexed by row.kind, so the order must match the step kinds. RunWizard calls a step only when
  // its kind is below the count, so this lookup stays in range.
  static const char* const kKinds[kProductStepKindCount] = {
      "welcome", "welcome choice", "administrator notice", "licence agreement", "components", "folder",
      "existing folder", "install files", "program group", "notes", "closing notice", "all users",
      "settings folder", "folder confirmation", "Java runtime", "driver", "restart notice", "DLL search",
      "older DLL notice", "desktop shortcut", "start now", "install done", "unpacking done",
  };
  const char* ending = result == kPageNext ? "Next" : result == kPageBack ? "Back" : result == kPageCancelled ? "Cancel" : nullptr;
  if (!ending) return LogLine("step %d, %s: result %d", g_install.CurrentState, kKinds[row.kind], result);
  const bool folderPage = row.kind == kKindFolder || row.kind == kKindSettingsFolder;
  // The bound on row.folder keeps the DestFolders index inside the array.
  if (folderPage && result == kPageNext && row.folder < kFolderCount) {
    return LogLine("step %d, %s %d: Next, %s", g_install.CurrentState, kKinds[row.kind], row.folder,
                   g_install.DestFolders[row.folder]);
  }
  LogLine("step %d, %s: %s", g_install.CurrentState, kKinds[row.kind], ending);
}

[[noreturn]] void EndWithMessage(const char* text) {
  // Unattended runs, with ExpressMode set, end without a box.
  if (g_install.ExpressMode == 0) ExitMessage(text);
  QuietExit();
}

}  // namespace

bool SkipRuleHolds(const ProductStep& step) {
  // A skip folder past the last one falls back to folder 0.
  const int folder = step.skipFolder < kFolderCount ? step.skipFolder : 0;
  switch (step.skip) {
    case kSkipRuleUnlessSelected:
      return g_install.ComponentSelected[folder] == 0;
    case kSkipRuleUnlessFolderExists:
      return g_install.ComponentSelected[folder] == 0 || !IsDirectory(g_install.DestFolders[folder]);
    case kSkipRuleUnlessRestartRequired:
      return g_install.RestartRequired == 0;
    default:
      return false;
  }
}

// Stage becomes installed only after the install files step has returned, so a run that never
// extracted registers nothing.
void RegisterCompletedRun() {
  if (g_install.Stage == kStageInstalled) RegisterInstallation();
}

int InstallDoneStep(const ProductStep&) {
  RegisterCompletedRun();
  EndWithMessage("Install complete.");
}

int UnpackingDoneStep(const ProductStep&) { EndWithMessage("Unpacking complete."); }

void RunWizard(const ProductDescription& product, const StepBindings& bindings) {
  g_install.CurrentState = 0;
  for (;;) {
    const ProductStep* row = FindRow(product, g_install.CurrentState);
    StepFunction action = row && row->kind < kProductStepKindCount ? bindings.at[row->kind] : nullptr;
    if (!action) FatalError("Install error (err=12).");
    // A skipped row sets both states to its skipTo, so several skips in a row chain within one
    // pass of the loop.
    if (SkipRuleHolds(*row)) {
      // PreviousState stays: Back from the step after a skipped one leads
      // where the skipped step's predecessor said.
      g_install.NextState = row->skipTo;
      g_install.CurrentState = row->skipTo;
      continue;
    }
    // These are set before the call and read after it, so a step that changes them redirects Next
    // or Back.
    g_install.PreviousState = row->backTo;
    g_install.NextState = row->nextTo;
    // Every step before the files are installed leaves the machine as it
    // was; the exit code tells which side of that line the run ended on.
    const bool installsFiles = row->kind == kKindInstallFiles;
    // During extraction Stage reads writing, so an exit from inside it reports that files may
    // already have been written.
    if (installsFiles) g_install.Stage = kStageWriting;
    int result = action(*row);
    if (installsFiles) g_install.Stage = kStageInstalled;
    LogStep(*row, result);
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
