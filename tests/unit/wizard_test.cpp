// The wizard loop over the sample sequence, with every page scripted: which
// steps show for each component choice, where every Back leads, and how each
// kind of page result ends the run.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/exit_codes.h"
#include "core/install_state.h"
#include "core/page_result.h"
#include "core/reports.h"
#include "shell/demo_sequence.h"
#include "shell/sample_sequence.h"
#include "shell/wizard.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

using inst::WizardState;

constexpr char kTerminated[] = "Installation terminated.";

struct Visit {
  WizardState step;
  WizardState previous;  // as the page sees them
  WizardState next;
};

// The pages' answers: per action, the results of its next runs (103 once the
// list is used up), and what a run does to the install state first.
struct Script {
  std::map<int, std::deque<int>> results;
  std::map<int, std::function<void()>> effects;
  std::vector<Visit> visits;

  int Run(int action) {
    visits.push_back({inst::g_install.CurrentState, inst::g_install.PreviousState, inst::g_install.NextState});
    if (effects.count(action)) effects[action]();
    std::deque<int>& queue = results[action];
    if (queue.empty()) return inst::kPageNext;
    int result = queue.front();
    queue.pop_front();
    return result;
  }
};
Script* g_script = nullptr;

template <int Action>
int Scripted() {
  return g_script->Run(Action);
}

// Every page scripted; the end states are the real ones.
inst::StepBindings BindScripted() {
  inst::StepBindings b{};
  b.at[inst::kActionWelcomePlain] = Scripted<inst::kActionWelcomePlain>;
  b.at[inst::kActionAdminNotice] = Scripted<inst::kActionAdminNotice>;
  b.at[inst::kActionLicence] = Scripted<inst::kActionLicence>;
  b.at[inst::kActionComponents] = Scripted<inst::kActionComponents>;
  b.at[inst::kActionSdkFolder] = Scripted<inst::kActionSdkFolder>;
  b.at[inst::kActionDllFolder] = Scripted<inst::kActionDllFolder>;
  b.at[inst::kActionExistingFolder] = Scripted<inst::kActionExistingFolder>;
  b.at[inst::kActionInstallFiles] = Scripted<inst::kActionInstallFiles>;
  b.at[inst::kActionProgramGroup] = Scripted<inst::kActionProgramGroup>;
  b.at[inst::kActionNotes] = Scripted<inst::kActionNotes>;
  b.at[inst::kActionClosingNotice] = Scripted<inst::kActionClosingNotice>;
  b.at[inst::kActionInstallDone] = inst::InstallDoneStep;
  b.at[inst::kActionUnpackingDone] = inst::UnpackingDoneStep;
  b.at[inst::kActionAllUsers] = Scripted<inst::kActionAllUsers>;
  b.at[inst::kActionSettingsFolder] = Scripted<inst::kActionSettingsFolder>;
  b.at[inst::kActionFolderConfirm] = Scripted<inst::kActionFolderConfirm>;
  b.at[inst::kActionJavaRuntime] = Scripted<inst::kActionJavaRuntime>;
  b.at[inst::kActionDriver] = Scripted<inst::kActionDriver>;
  b.at[inst::kActionRestartNotice] = Scripted<inst::kActionRestartNotice>;
  b.at[inst::kActionDllSearch] = Scripted<inst::kActionDllSearch>;
  b.at[inst::kActionOlderDllNotice] = Scripted<inst::kActionOlderDllNotice>;
  b.at[inst::kActionDesktopShortcut] = Scripted<inst::kActionDesktopShortcut>;
  b.at[inst::kActionStartNow] = Scripted<inst::kActionStartNow>;
  return b;
}
const inst::StepBindings kScriptedBindings = BindScripted();

enum : WizardState {
  W = inst::kStepWelcome,
  A = inst::kStepAdminNotice,
  L = inst::kStepLicence,
  C = inst::kStepComponents,
  S = inst::kStepSdkFolder,
  D = inst::kStepDllFolder,
  E = inst::kStepExistingFolder,
  I = inst::kStepInstallFiles,
  P = inst::kStepProgramGroup,
  N = inst::kStepNotes,
  F = inst::kStepFinish,
  // The demo sequence's own steps.
  U = inst::kStepAllUsers,
  T = inst::kStepSettingsFolder,
  K = inst::kStepFolderConfirm,
  J = inst::kStepJavaRuntime,
  V = inst::kStepDriver,
  R = inst::kStepRestartNotice,
  Q = inst::kStepDllSearch,
  O = inst::kStepOlderDllNotice,
  X = inst::kStepDesktopShortcut,
  Y = inst::kStepStartNow,
};

class Wizard : public ::testing::Test {
 public:
  void SetUp() override {
    inst::g_install = inst::InstallState{};
    g_script = &script;
    // As the defaults leave it: both components, an SDK folder that exists.
    Select(1, 1);
    SetSdkFolder(true);
  }
  void TearDown() override {
    g_script = nullptr;
    inst::g_install = inst::InstallState{};
  }

  void Select(int sdk, int dll) {
    inst::g_install.ComponentSelected[0] = sdk;
    inst::g_install.ComponentSelected[1] = dll;
  }
  void SetSdkFolder(bool exists) {
    std::string folder = exists ? temp.path().string() : temp / "missing";
    std::strcpy(inst::g_install.DestFolders[0], folder.c_str());
  }

  // Runs the wizard until the process ends; true when it ended (it must),
  // with the exit code in exitCode.
  bool Run(const inst::WizardSequence& sequence = inst::SampleSequence()) {
    exitCode = -1;
    try {
      inst::RunWizard(sequence, kScriptedBindings);
    } catch (const ProcessEnded& ended) {
      exitCode = ended.exitCode;
      return true;
    }
    return false;
  }

  std::vector<WizardState> Steps() const {
    std::vector<WizardState> steps;
    for (const Visit& visit : script.visits) steps.push_back(visit.step);
    return steps;
  }

  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& box : fake.shown) texts.push_back(box.text);
    return texts;
  }

  FakePlatform fake;
  TempDir temp;
  Script script;
  int exitCode = -1;
};

TEST_F(Wizard, EachComponentChoiceShowsItsSteps) {
  struct Case {
    int sdk, dll;
    bool folderExists;
    std::vector<WizardState> steps;
  };
  const Case cases[] = {
      {1, 1, true, {W, A, L, C, S, D, E, I, P, N, F}},
      {1, 1, false, {W, A, L, C, S, D, I, P, N, F}},
      // Without the DLL component the warning is passed over with its step.
      {1, 0, true, {W, A, L, C, S, I, P, N, F}},
      {1, 0, false, {W, A, L, C, S, I, P, N, F}},
      {0, 1, true, {W, A, L, C, D, I, F}},
      {0, 1, false, {W, A, L, C, D, I, F}},
      {0, 0, true, {W, A, L, C, I, F}},
      {0, 0, false, {W, A, L, C, I, F}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sdk=" << c.sdk << " dll=" << c.dll << " exists=" << c.folderExists);
    inst::g_install = inst::InstallState{};
    Select(1, 1);
    SetSdkFolder(c.folderExists);
    // The user makes the choice on the component page.
    script = Script{};
    script.effects[inst::kActionComponents] = [&] { Select(c.sdk, c.dll); };
    fake.shown.clear();
    ASSERT_TRUE(Run());
    EXPECT_EQ(Steps(), c.steps);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Install complete."});
    EXPECT_EQ(exitCode, 0);
  }
}

TEST_F(Wizard, EveryBackLeadsToItsTarget) {
  struct Case {
    WizardState from;
    WizardState to;
  };
  const Case cases[] = {
      {W, W}, {A, W}, {L, W}, {C, C}, {S, C}, {D, C}, {E, C}, {P, P}, {N, N}, {F, F},
  };
  const int actionOf[] = {0, inst::kActionWelcomePlain, inst::kActionAdminNotice, inst::kActionLicence,
                          inst::kActionComponents, inst::kActionSdkFolder, inst::kActionDllFolder,
                          inst::kActionExistingFolder, inst::kActionInstallFiles, inst::kActionProgramGroup,
                          inst::kActionNotes, inst::kActionClosingNotice};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Back on step " << c.from);
    script = Script{};
    script.results[actionOf[c.from]] = {inst::kPageBack};
    fake.shown.clear();
    ASSERT_TRUE(Run());
    std::vector<WizardState> steps = Steps();
    size_t first = 0;
    while (first < steps.size() && steps[first] != c.from) ++first;
    ASSERT_LT(first + 1, steps.size());
    EXPECT_EQ(steps[first + 1], c.to);
    // The page saw Back enabled exactly when it leads elsewhere.
    const Visit& page = script.visits[first];
    EXPECT_EQ(page.previous, c.to);
    // After going back the sequence still runs to its end.
    EXPECT_EQ(steps.back(), F);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Install complete."});
  }
}

TEST_F(Wizard, AChoiceChangedAfterBackChangesTheWay) {
  // Back from the DLL folder page; the second time on the component page the
  // user drops the SDK.
  script.results[inst::kActionDllFolder] = {inst::kPageBack};
  int componentRuns = 0;
  script.effects[inst::kActionComponents] = [&] {
    if (++componentRuns == 2) Select(0, 1);
  };
  ASSERT_TRUE(Run());
  EXPECT_EQ(Steps(), (std::vector<WizardState>{W, A, L, C, S, D, C, D, I, F}));
}

TEST_F(Wizard, PagesSeeWhereBackAndNextLead) {
  ASSERT_TRUE(Run());
  ASSERT_FALSE(script.visits.empty());
  // Welcome: Back disabled (it leads to itself), Next to the notice.
  EXPECT_EQ(script.visits[0].previous, W);
  EXPECT_EQ(script.visits[0].next, A);
  // After the extraction no page leads back.
  for (const Visit& visit : script.visits) {
    if (visit.step == P || visit.step == N || visit.step == F) {
      EXPECT_EQ(visit.previous, visit.step);
    }
  }
}

TEST_F(Wizard, ResultsThatEndTheRun) {
  struct Case {
    int result;
    std::vector<std::string> texts;
    int exitCode;
  };
  const Case cases[] = {
      {inst::kPageCancelled, {}, 1602},
      {inst::kPageYes, {std::string("Install error (err=11).\n\n") + kTerminated}, 1603},
      {inst::kPageNo, {std::string("Install error (err=11).\n\n") + kTerminated}, 1603},
      {inst::kPageNotCreated, {std::string("Install error (err=11).\n\n") + kTerminated}, 1603},
      {55, {std::string("Install error (err=11).\n\n") + kTerminated}, 1603},
      {inst::kPageNotShown, {std::string("Install error (err=10).\n\n") + kTerminated}, 1603},
      {inst::kPageEndTerminated, {kTerminated}, 1603},
      {inst::kPageEndQuietly, {}, 1602},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "result " << c.result);
    script = Script{};
    script.results[inst::kActionLicence] = {c.result};
    fake.shown.clear();
    ASSERT_TRUE(Run());
    EXPECT_EQ(Steps(), (std::vector<WizardState>{W, A, L}));
    EXPECT_EQ(Texts(), c.texts);
    EXPECT_EQ(exitCode, c.exitCode);
  }
}

// The exit code tells where the run ended: before the files, while they
// were written, or after they were all in place.
TEST_F(Wizard, ExitCodeOfEveryEnding) {
  struct Case {
    const char* what;
    int action;
    void (*end)();
    bool restart;
    int exitCode;
  };
  const auto cancel = [] { inst::CancelExit(); };
  const auto fail = [] { inst::FatalError("Can't write file (err=6)."); };
  const Case cases[] = {
      {"completed", -1, nullptr, false, 0},
      {"completed, restart", -1, nullptr, true, 3010},
      {"cancel on a folder page", inst::kActionSdkFolder, cancel, false, 1602},
      {"fault on a folder page", inst::kActionSdkFolder, fail, false, 1603},
      {"cancel while writing", inst::kActionInstallFiles, cancel, false, 15608},
      {"fault while writing", inst::kActionInstallFiles, fail, true, 15609},
      {"cancel on the notes page", inst::kActionNotes, cancel, false, 0},
      {"cancel on the notes page, restart", inst::kActionNotes, cancel, true, 3010},
      {"fault in the program group", inst::kActionProgramGroup, fail, false, 15609},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inst::g_install = inst::InstallState{};
    Select(1, 1);
    SetSdkFolder(false);
    inst::g_install.RestartRequired = c.restart ? 1 : 0;
    script = Script{};
    if (c.end) script.effects[c.action] = c.end;
    ASSERT_TRUE(Run());
    EXPECT_EQ(exitCode, c.exitCode);
  }
}

TEST_F(Wizard, QuietEndClosesTheProgramFile) {
  temp.Write("setup.exe", std::string("MZ"));
  std::string path = temp / "setup.exe";
  inst::g_install.ProgramFile = inst::Sys().OpenRead(path.c_str());
  ASSERT_NE(inst::g_install.ProgramFile, nullptr);
  script.results[inst::kActionWelcomePlain] = {inst::kPageEndQuietly};
  ASSERT_TRUE(Run());
  EXPECT_EQ(inst::g_install.ProgramFile, nullptr);
  EXPECT_TRUE(fake.shown.empty());
}

TEST_F(Wizard, ExpressModeEndsWithoutTheClosingMessage) {
  inst::g_install.ExpressMode = 1;
  ASSERT_TRUE(Run());
  EXPECT_EQ(Steps().back(), F);
  EXPECT_TRUE(fake.shown.empty());
}

TEST_F(Wizard, UnpackingDoneHasItsOwnMessage) {
  const inst::WizardRow rows[] = {
      {W, inst::kActionWelcomePlain, inst::kSkipNever, 0, W, inst::kStepUnpackingDone},
      {inst::kStepUnpackingDone, inst::kActionUnpackingDone, inst::kSkipNever, 0, 0, 0},
  };
  ASSERT_TRUE(Run({rows, 2}));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Unpacking complete."});
  inst::g_install.ExpressMode = 1;
  fake.shown.clear();
  ASSERT_TRUE(Run({rows, 2}));
  EXPECT_TRUE(fake.shown.empty());
}

TEST_F(Wizard, AStepOutsideTheTableIsAnInstallError) {
  const inst::WizardRow rows[] = {
      {W, inst::kActionWelcomePlain, inst::kSkipNever, 0, W, A},
  };
  ASSERT_TRUE(Run({rows, 1}));
  EXPECT_EQ(Steps(), std::vector<WizardState>{W});
  EXPECT_EQ(Texts(), std::vector<std::string>{std::string("Install error (err=12).\n\n") + kTerminated});
  // A skip that leads outside the table ends the same way.
  const inst::WizardRow skipping[] = {
      {W, inst::kActionWelcomePlain, inst::kSkipUnlessSdkSelected, 99, W, A},
  };
  Select(0, 1);
  script = Script{};
  fake.shown.clear();
  ASSERT_TRUE(Run({skipping, 1}));
  EXPECT_TRUE(Steps().empty());
  EXPECT_EQ(Texts(), std::vector<std::string>{std::string("Install error (err=12).\n\n") + kTerminated});
}

}  // namespace

// The demo sequence: every optional step in its place around the extraction;
// the existing-folder warning and the restart notice only when they apply.
TEST_F(Wizard, DemoSequenceRunsEveryOptionalStepInItsPlace) {
  struct Case {
    bool folderExists;
    bool restart;
    std::vector<WizardState> steps;
  };
  const Case cases[] = {
      {true, false, {W, A, L, U, S, T, E, K, J, I, V, Q, O, X, Y}},
      {false, false, {W, A, L, U, S, T, K, J, I, V, Q, O, X, Y}},
      {false, true, {W, A, L, U, S, T, K, J, I, V, R, Q, O, X, Y}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "exists=" << c.folderExists << " restart=" << c.restart);
    inst::g_install = inst::InstallState{};
    Select(1, 1);
    SetSdkFolder(c.folderExists);
    script = Script{};
    if (c.restart) script.effects[inst::kActionDriver] = [] { inst::g_install.RestartRequired = 1; };
    fake.shown.clear();
    ASSERT_TRUE(Run(inst::DemoSequence()));
    EXPECT_EQ(Steps(), c.steps);
  }
}

// Back from the pages that depend on the program folder leads to it, and
// the all-users page comes again before it.
TEST_F(Wizard, DemoSequenceBackLeadsToTheProgramFolder) {
  SetSdkFolder(false);
  script.results[inst::kActionFolderConfirm] = {inst::kPageBack};
  script.results[inst::kActionSdkFolder] = {inst::kPageNext, inst::kPageBack};
  ASSERT_TRUE(Run(inst::DemoSequence()));
  EXPECT_EQ(Steps(), (std::vector<WizardState>{W, A, L, U, S, T, K, S, U, S, T, K, J, I, V, Q, O, X, Y}));
}
