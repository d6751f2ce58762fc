// The demo stub's wizard: the demo sequence with its pages and steps bound,
// the Win32 table with the registry, process and notice members, and the driver list
// that vouches for the devcon copies the demo distribution carries.
#include "engine/extract.h"
#include "core/install_state.h"
#include "core/page_result.h"
#include "core/reports.h"
#include "demo_devcon.h"  // generated from the devcon builds: their lengths and CRCs
#include "pages/further_pages.h"
#include "pages/pages.h"
#include "shell/demo_sequence.h"
#include "shell/product.h"
#include "shell/shell_platform.h"
#include "steps/driver_list.h"
#include "steps/driver_step.h"
#include "steps/java.h"
#include "text/text.h"
#include "winsvc/shell.h"

namespace inst {

namespace {

// devcon lies below DestFolders[0] + "\Drivers", beside the "\Program" folder
// that the list's paths are relative to.
constexpr DriverEntry kBoardEntry = {nullptr, "pci.device", kDemoBoardId};
constexpr DriverEntry kDevcon64Entry = {&kBoardEntry, "..\\Drivers\\Utility\\x86_64\\devcon.exe", kDemoDevconX64};
constexpr DriverEntry kDevcon32Entry = {&kDevcon64Entry, "..\\Drivers\\Utility\\i386\\devcon.exe", kDemoDevconI386};

constexpr int kCsidlPersonal = 5;  // the user's documents folder

int WelcomePlain() { return WelcomeStep(kWelcomePlain); }

int ProgramFolder() { return RunFolderPage(0, kDemoFolderLabel, "", nullptr); }

// The settings folder is proposed once, below the user's documents (or on
// C: without them); what the user chose stays on a second visit.
int SettingsFolder() {
  char* folder = g_install.DestFolders[kDemoSettingsFolder];
  g_install.ComponentSelected[kDemoSettingsFolder] = 1;
  if (folder[0] == '\0') {
    char* documents = GetSpecialFolder(kCsidlPersonal);
    AppendBounded(folder, documents ? documents : "C:", kPathBufferSize);
    AppendBounded(folder, kDemoSettingsSubfolder, kPathBufferSize);
    FreeAndClear(&documents);
  }
  return RunSettingsFolderPage(kDemoSettingsFolder);
}

int ExistingFolder() { return RunExistingFolderPage(g_install.DestFolders[0]); }

int FolderConfirm() { return RunFolderConfirmPage(0, nullptr, nullptr, nullptr); }

// The private runtime goes below the program folder as it now stands; the
// choice may deselect it.
int JavaRuntime() {
  char* java = g_install.DestFolders[kDemoJavaFolder];
  java[0] = '\0';
  AppendBounded(java, g_install.DestFolders[0], kPathBufferSize);
  AppendBounded(java, kDemoJavaSubfolder, kPathBufferSize);
  return SelectJavaRuntime();
}

int InstallFiles() {
  ExtractFiles(kDemoExtractOptions);
  return kPageNext;
}

int DllSearch() {
  SearchEarlierDllCopies();
  return kPageNext;
}

int DesktopShortcut() { return AskDesktopShortcut(kDemoProgram); }

// The program is started only once the installation has ended: after the
// closing message, never before it.
int DemoInstallDone() {
  if (g_install.ExpressMode == 0) ShowMessage(kMbOk | kMbIconExclamation | kMbSystemModal, "Install complete.");
  StartProductStep(kDemoProgram);
  QuietExit();
}

constexpr StepBindings BindDemoSteps() {
  StepBindings b{};
  b.at[kActionWelcomePlain] = WelcomePlain;
  b.at[kActionAdminNotice] = AdminNoticeStep;
  b.at[kActionLicence] = RunLicencePage;
  b.at[kActionAllUsers] = RunAllUsersPage;
  b.at[kActionSdkFolder] = ProgramFolder;
  b.at[kActionSettingsFolder] = SettingsFolder;
  b.at[kActionExistingFolder] = ExistingFolder;
  b.at[kActionFolderConfirm] = FolderConfirm;
  b.at[kActionJavaRuntime] = JavaRuntime;
  b.at[kActionInstallFiles] = InstallFiles;
  b.at[kActionDriver] = InstallDriverStep;
  b.at[kActionRestartNotice] = ShowRestartNotice;
  b.at[kActionDllSearch] = DllSearch;
  b.at[kActionOlderDllNotice] = ShowOlderDllNotice;
  b.at[kActionDesktopShortcut] = DesktopShortcut;
  b.at[kActionStartNow] = AskStartNow;
  b.at[kActionInstallDone] = DemoInstallDone;
  return b;
}

constexpr StepBindings kDemoBindings = BindDemoSteps();

}  // namespace

const Platform* ProductPlatform() {
  Platform backend = *Win32PlatformWithSteps();
  backend.NoticeBegin = OpenNoticePage;
  backend.NoticeEnd = CloseNoticePage;
  return WithProgressPage(backend);
}

void RunProductWizard() {
  SetDriverList(&kDevcon32Entry);
  RunWizard(DemoSequence(), kDemoBindings);
}

}  // namespace inst
