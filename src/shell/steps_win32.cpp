// The stub's one binding of the engine's kinds of step to its pages and
// steps: every product's sequence runs through it, with each step's
// settings taken from its row and from the product's description.
#include "core/command_line.h"
#include "core/install_state.h"
#include "core/log.h"
#include "core/page_result.h"
#include "core/product.h"
#include "core/reports.h"
#include "core/text_or_end.h"
#include "engine/extract.h"
#include "pages/further_pages.h"
#include "pages/pages.h"
#include "shell/defaults.h"
#include "shell/product_start.h"
#include "shell/shell_platform.h"
#include "shell/wizard.h"
#include "steps/driver_list.h"
#include "steps/driver_step.h"
#include "steps/java.h"
#include "steps/program_group.h"
#include "text/text.h"

namespace inst {

namespace {

// The private Java runtime's folder, deselected by the Java choice when the
// user keeps the system's Java.
constexpr int kJavaFolder = 1;

DriverEntry g_driverList[kMaxProductDriverEntries];

// The product's main program below the installation folder: "\" + program.
char* ProgramPath() {
  const char* program = Product().program;
  return JoinTexts({"\\", program ? program : ""});
}

int WelcomePlain(const ProductStep&) { return WelcomeStep(kWelcomePlain); }
int WelcomeChoice(const ProductStep&) { return WelcomeStep(kWelcomeChoice); }
int AdminNotice(const ProductStep&) { return AdminNoticeStep(); }
// An unattended run gets here only with the licence accepted by its switch.
int Licence(const ProductStep&) {
  if (g_install.RunMode == kRunInteractive) return RunLicencePage();
  LogLine("licence agreement accepted by /ACCEPTLICENSE");
  return kPageNext;
}
int Components(const ProductStep&) { return RunComponentPage(); }

int Folder(const ProductStep& step) { return RunFolderPage(step.folder, step.label, step.detail, nullptr); }

int ExistingFolder(const ProductStep& step) { return RunExistingFolderPage(g_install.DestFolders[step.folder]); }

// Every failure of the extraction ends the process where it is found, so the
// wizard always goes on after it.
int InstallFiles(const ProductStep&) {
  ProposeDependentFolders();
  ExtractFiles(ExtractOptionsOf(Product()));
  return kPageNext;
}

int ProgramGroup(const ProductStep&) { return CreateProgramGroup(); }
int Notes(const ProductStep&) { return RunNotesPage(); }
int ClosingNotice(const ProductStep&) { return RunClosingNoticePage(); }
int AllUsers(const ProductStep&) { return RunAllUsersPage(); }

// What the user chose on an earlier visit stays.
int SettingsFolder(const ProductStep& step) {
  g_install.ComponentSelected[step.folder] = 1;
  return RunSettingsFolderPage(step.folder);
}

int FolderConfirm(const ProductStep& step) {
  return RunFolderConfirmPage(step.folder, step.label, step.detail, nullptr);
}

// The private runtime goes below the program folder as it now stands; the
// choice may deselect it.
int JavaRuntime(const ProductStep&) {
  const char* subfolder = Product().javaSubfolder;
  if (subfolder) {
    char* java = g_install.DestFolders[kJavaFolder];
    java[0] = '\0';
    AppendBounded(java, g_install.DestFolders[0], kPathBufferSize);
    AppendBounded(java, "\\", kPathBufferSize);
    AppendBounded(java, subfolder, kPathBufferSize);
  }
  return SelectJavaRuntime();
}

// The product's driver list, in its order.
int Driver(const ProductStep&) {
  const ProductDescription& product = Product();
  const DriverEntry* list = nullptr;
  for (int i = product.driverEntryCount - 1; i >= 0; --i) {
    g_driverList[i] = {list, product.driverEntries[i].key, product.driverEntries[i].value};
    list = &g_driverList[i];
  }
  SetDriverList(list);
  return InstallDriverStep();
}

int RestartNotice(const ProductStep&) { return ShowRestartNotice(); }

int DllSearch(const ProductStep&) {
  SearchEarlierDllCopies();
  return kPageNext;
}

int OlderDllNotice(const ProductStep&) { return ShowOlderDllNotice(); }

int DesktopShortcut(const ProductStep&) {
  char* program = ProgramPath();
  const int result = AskDesktopShortcut(program);
  FreeAndClear(&program);
  return result;
}

int StartNow(const ProductStep&) { return AskStartNow(); }

// The program is started only once the installation has ended: after the
// closing message, never before it.
int InstallDone(const ProductStep& step) {
  if (Product().program == nullptr) return InstallDoneStep(step);
  RegisterCompletedRun();
  if (g_install.ExpressMode == 0) ShowMessage(kMbOk | kMbIconExclamation | kMbSystemModal, "Install complete.");
  char* program = ProgramPath();
  StartProductStep(program);
  FreeAndClear(&program);
  QuietExit();
}

constexpr StepBindings BindSteps() {
  StepBindings b{};
  b.at[kKindWelcome] = WelcomePlain;
  b.at[kKindWelcomeChoice] = WelcomeChoice;
  b.at[kKindAdminNotice] = AdminNotice;
  b.at[kKindLicence] = Licence;
  b.at[kKindComponents] = Components;
  b.at[kKindFolder] = Folder;
  b.at[kKindExistingFolder] = ExistingFolder;
  b.at[kKindInstallFiles] = InstallFiles;
  b.at[kKindProgramGroup] = ProgramGroup;
  b.at[kKindNotes] = Notes;
  b.at[kKindClosingNotice] = ClosingNotice;
  b.at[kKindAllUsers] = AllUsers;
  b.at[kKindSettingsFolder] = SettingsFolder;
  b.at[kKindFolderConfirm] = FolderConfirm;
  b.at[kKindJavaRuntime] = JavaRuntime;
  b.at[kKindDriver] = Driver;
  b.at[kKindRestartNotice] = RestartNotice;
  b.at[kKindDllSearch] = DllSearch;
  b.at[kKindOlderDllNotice] = OlderDllNotice;
  b.at[kKindDesktopShortcut] = DesktopShortcut;
  b.at[kKindStartNow] = StartNow;
  b.at[kKindInstallDone] = InstallDone;
  b.at[kKindUnpackingDone] = UnpackingDoneStep;
  return b;
}

constexpr StepBindings kBindings = BindSteps();

}  // namespace

const Platform* StubPlatform() {
  Platform backend = *Win32PlatformWithSteps();
  backend.NoticeBegin = OpenNoticePage;
  backend.NoticeEnd = CloseNoticePage;
  return WithProgressPage(backend);
}

void RunProductWizard() { RunWizard(Product(), kBindings); }

}  // namespace inst
