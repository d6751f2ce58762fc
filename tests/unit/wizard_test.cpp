// The wizard loop over the products' steps, with every page scripted: which
// steps show for each component choice, where every Back leads, and how each
// kind of page result ends the run. The sample is the built-in product; the
// demo comes from its product file.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/exit_codes.h"
#include "core/install_state.h"
#include "core/page_result.h"
#include "core/product.h"
#include "core/reports.h"
#include "product_file.h"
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

// The pages' answers: per step (row), the results of its next runs (103 once
// the list is used up), and what a run does to the install state first.
struct Script {
  std::map<int, std::deque<int>> results;
  std::map<int, std::function<void()>> effects;
  std::vector<Visit> visits;

  int Run(int step) {
    visits.push_back({inst::g_install.CurrentState, inst::g_install.PreviousState, inst::g_install.NextState});
    if (effects.count(step)) effects[step]();
    std::deque<int>& queue = results[step];
    if (queue.empty()) return inst::kPageNext;
    int result = queue.front();
    queue.pop_front();
    return result;
  }
};
Script* g_script = nullptr;

int Scripted(const inst::ProductStep&) { return g_script->Run(inst::g_install.CurrentState); }

// Every page scripted; the end states are the real ones.
inst::StepBindings BindScripted() {
  inst::StepBindings b{};
  for (auto& at : b.at) at = Scripted;
  b.at[inst::kKindInstallDone] = inst::InstallDoneStep;
  b.at[inst::kKindUnpackingDone] = inst::UnpackingDoneStep;
  return b;
}
const inst::StepBindings kScriptedBindings = BindScripted();

// The sample's rows.
enum : WizardState { W, A, L, C, S, D, E, I, P, N, F };

// The demo, from its product file.
const inst::ProductDescription& Demo() {
  static const mkdist::ProductFile file =
      mkdist::ReadProductFile(INST_SOURCE_DIR "/samples/demo/demo.toml", mkdist::CodePage("1252"));
  static const std::unique_ptr<inst::ProductDescription> description = [] {
    auto d = std::make_unique<inst::ProductDescription>();
    EXPECT_EQ(inst::DecodeProductForm(file.form.data(), file.form.size(), d.get()), inst::ProductFormResult::kOk);
    return d;
  }();
  return *description;
}

// A product of the given steps only.
std::unique_ptr<inst::ProductDescription> StepsOnly(std::initializer_list<inst::ProductStep> steps) {
  auto d = std::make_unique<inst::ProductDescription>();
  for (const inst::ProductStep& step : steps) d->steps[d->stepCount++] = step;
  return d;
}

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
  bool Run(const inst::ProductDescription& product = inst::BuiltInProduct()) {
    exitCode = -1;
    try {
      inst::RunWizard(product, kScriptedBindings);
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
    script.effects[C] = [&] { Select(c.sdk, c.dll); };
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
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Back on step " << c.from);
    script = Script{};
    script.results[c.from] = {inst::kPageBack};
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
  script.results[D] = {inst::kPageBack};
  int componentRuns = 0;
  script.effects[C] = [&] {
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
    script.results[L] = {c.result};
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
    int step;
    void (*end)();
    bool restart;
    int exitCode;
  };
  const auto cancel = [] { inst::CancelExit(); };
  const auto fail = [] { inst::FatalError("Can't write file (err=6)."); };
  const Case cases[] = {
      {"completed", -1, nullptr, false, 0},
      {"completed, restart", -1, nullptr, true, 3010},
      {"cancel on a folder page", S, cancel, false, 1602},
      {"fault on a folder page", S, fail, false, 1603},
      {"cancel while writing", I, cancel, false, 15608},
      {"fault while writing", I, fail, true, 15609},
      {"cancel on the notes page", N, cancel, false, 0},
      {"cancel on the notes page, restart", N, cancel, true, 3010},
      {"fault in the program group", P, fail, false, 15609},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inst::g_install = inst::InstallState{};
    Select(1, 1);
    SetSdkFolder(false);
    inst::g_install.RestartRequired = c.restart ? 1 : 0;
    script = Script{};
    if (c.end) script.effects[c.step] = c.end;
    ASSERT_TRUE(Run());
    EXPECT_EQ(exitCode, c.exitCode);
  }
}

TEST_F(Wizard, QuietEndClosesTheProgramFile) {
  temp.Write("setup.exe", std::string("MZ"));
  std::string path = temp / "setup.exe";
  inst::g_install.ProgramFile = inst::Sys().OpenRead(path.c_str());
  ASSERT_NE(inst::g_install.ProgramFile, nullptr);
  script.results[W] = {inst::kPageEndQuietly};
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
  const auto product = StepsOnly({
      {inst::kKindWelcome, inst::kSkipRuleNever, 0, 1, 0, 1, 0, nullptr, nullptr},
      {inst::kKindUnpackingDone, inst::kSkipRuleNever, 0, 1, 1, 1, 0, nullptr, nullptr},
  });
  ASSERT_TRUE(Run(*product));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Unpacking complete."});
  inst::g_install.ExpressMode = 1;
  fake.shown.clear();
  ASSERT_TRUE(Run(*product));
  EXPECT_TRUE(fake.shown.empty());
}

TEST_F(Wizard, AStepOutsideTheTableIsAnInstallError) {
  const auto product = StepsOnly({
      {inst::kKindWelcome, inst::kSkipRuleNever, 0, 1, 0, 1, 0, nullptr, nullptr},
  });
  ASSERT_TRUE(Run(*product));
  EXPECT_EQ(Steps(), std::vector<WizardState>{W});
  EXPECT_EQ(Texts(), std::vector<std::string>{std::string("Install error (err=12).\n\n") + kTerminated});
  // A skip that leads outside the table ends the same way, and so does a
  // kind this build does not know.
  const auto skipping = StepsOnly({
      {inst::kKindWelcome, inst::kSkipRuleUnlessSelected, 0, 99, 0, 1, 0, nullptr, nullptr},
  });
  const auto unknown = StepsOnly({
      {inst::kProductStepKindCount, inst::kSkipRuleNever, 0, 0, 0, 0, 0, nullptr, nullptr},
  });
  for (const inst::ProductDescription* p : {skipping.get(), unknown.get()}) {
    Select(0, 1);
    script = Script{};
    fake.shown.clear();
    ASSERT_TRUE(Run(*p));
    EXPECT_TRUE(Steps().empty());
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string("Install error (err=12).\n\n") + kTerminated});
  }
}

}  // namespace

// The demo sequence: every optional step in its place around the extraction;
// the existing-folder warning and the restart notice only when they apply.
TEST_F(Wizard, DemoSequenceRunsEveryOptionalStepInItsPlace) {
  enum : WizardState { W, A, L, U, S, T, E, K, J, I, V, R, Q, O, X, Y };  // the demo's rows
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
    if (c.restart) script.effects[V] = [] { inst::g_install.RestartRequired = 1; };
    fake.shown.clear();
    ASSERT_TRUE(Run(Demo()));
    EXPECT_EQ(Steps(), c.steps);
  }
}

// Back from the pages that depend on the program folder leads to it, and
// the all-users page comes again before it.
TEST_F(Wizard, DemoSequenceBackLeadsToTheProgramFolder) {
  enum : WizardState { W, A, L, U, S, T, E, K, J, I, V, R, Q, O, X, Y };  // the demo's rows
  SetSdkFolder(false);
  script.results[K] = {inst::kPageBack};
  script.results[S] = {inst::kPageNext, inst::kPageBack};
  ASSERT_TRUE(Run(Demo()));
  EXPECT_EQ(Steps(), (std::vector<WizardState>{W, A, L, U, S, T, K, S, U, S, T, K, J, I, V, Q, O, X, Y}));
}
