// The stub's wizard: the sample sequence with its pages and steps bound.
#include "engine/extract.h"
#include "core/install_state.h"
#include "core/page_result.h"
#include "pages/pages.h"
#include "shell/product.h"
#include "shell/sample_sequence.h"
#include "shell/shell_platform.h"
#include "steps/program_group.h"

namespace inst {

namespace {

int WelcomePlain() { return WelcomeStep(kWelcomePlain); }

int SdkFolder() { return RunFolderPage(0, kSdkFolderLabel, "", nullptr); }

int DllFolder() { return RunFolderPage(1, kDllFolderLabel, "", nullptr); }

int ExistingFolder() { return RunExistingFolderPage(g_install.DestFolders[0]); }

// Every failure of the extraction ends the process where it is found, so the
// wizard always goes on to the program group.
int InstallFiles() {
  ExtractFiles(kSampleExtractOptions);
  return kPageNext;
}

constexpr StepBindings BindStubSteps() {
  StepBindings b{};
  b.at[kActionWelcomePlain] = WelcomePlain;
  b.at[kActionAdminNotice] = AdminNoticeStep;
  b.at[kActionLicence] = RunLicencePage;
  b.at[kActionComponents] = RunComponentPage;
  b.at[kActionSdkFolder] = SdkFolder;
  b.at[kActionDllFolder] = DllFolder;
  b.at[kActionExistingFolder] = ExistingFolder;
  b.at[kActionInstallFiles] = InstallFiles;
  b.at[kActionProgramGroup] = CreateProgramGroup;
  b.at[kActionNotes] = RunNotesPage;
  b.at[kActionClosingNotice] = RunClosingNoticePage;
  b.at[kActionInstallDone] = InstallDoneStep;
  b.at[kActionUnpackingDone] = UnpackingDoneStep;
  return b;
}

constexpr StepBindings kStubBindings = BindStubSteps();

}  // namespace

const Platform* ProductPlatform() { return WithProgressPage(*Win32Platform()); }

void RunProductWizard() { RunWizard(SampleSequence(), kStubBindings); }

}  // namespace inst
