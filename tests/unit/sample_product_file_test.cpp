// The sample's and the demo's product files say what the stubs' built-in
// sequences say: the same steps, Back and Next targets, skip rules, folder
// pages and labels, and the same extraction switches; for the sample also the
// notes text, the group and the licence.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "format/product_form.h"
#include "pages/notes.h"
#include "product_file.h"
#include "shell/demo_sequence.h"
#include "shell/sample_sequence.h"

namespace {

struct Expected {
  uint8_t kind, skip, skipFolder, folder;
  const char* label;
};

// The built-in action of each row as a step of the product file; the
// program (SDK) folder page carries the product's own label.
Expected FromBuiltIn(const inst::WizardRow& row, const char* folderLabel) {
  Expected e{inst::kKindInstallDone, inst::kSkipRuleNever, 0, 0, nullptr};
  switch (row.action) {
    case inst::kActionWelcomePlain: e.kind = inst::kKindWelcome; break;
    case inst::kActionAdminNotice: e.kind = inst::kKindAdminNotice; break;
    case inst::kActionLicence: e.kind = inst::kKindLicence; break;
    case inst::kActionComponents: e.kind = inst::kKindComponents; break;
    case inst::kActionSdkFolder: e = {inst::kKindFolder, 0, 0, 0, folderLabel}; break;
    case inst::kActionDllFolder: e = {inst::kKindFolder, 0, 0, 1, inst::kDllFolderLabel}; break;
    case inst::kActionExistingFolder: e.kind = inst::kKindExistingFolder; break;
    case inst::kActionInstallFiles: e.kind = inst::kKindInstallFiles; break;
    case inst::kActionProgramGroup: e.kind = inst::kKindProgramGroup; break;
    case inst::kActionNotes: e.kind = inst::kKindNotes; break;
    case inst::kActionClosingNotice: e.kind = inst::kKindClosingNotice; break;
    case inst::kActionInstallDone: e.kind = inst::kKindInstallDone; break;
    case inst::kActionAllUsers: e.kind = inst::kKindAllUsers; break;
    case inst::kActionSettingsFolder: e.kind = inst::kKindSettingsFolder; break;
    case inst::kActionFolderConfirm: e.kind = inst::kKindFolderConfirm; break;
    case inst::kActionJavaRuntime: e.kind = inst::kKindJavaRuntime; break;
    case inst::kActionDriver: e.kind = inst::kKindDriver; break;
    case inst::kActionRestartNotice: e.kind = inst::kKindRestartNotice; break;
    case inst::kActionDllSearch: e.kind = inst::kKindDllSearch; break;
    case inst::kActionOlderDllNotice: e.kind = inst::kKindOlderDllNotice; break;
    case inst::kActionDesktopShortcut: e.kind = inst::kKindDesktopShortcut; break;
    case inst::kActionStartNow: e.kind = inst::kKindStartNow; break;
    default: ADD_FAILURE() << "an action the sample does not run: " << row.action;
  }
  switch (row.skip) {
    case inst::kSkipUnlessSdkSelected: e.skip = inst::kSkipRuleUnlessSelected, e.skipFolder = 0; break;
    case inst::kSkipUnlessDllSelected: e.skip = inst::kSkipRuleUnlessSelected, e.skipFolder = 1; break;
    case inst::kSkipUnlessSdkFolderExists: e.skip = inst::kSkipRuleUnlessFolderExists, e.skipFolder = 0; break;
    case inst::kSkipUnlessRestartRequired: e.skip = inst::kSkipRuleUnlessRestartRequired; break;
    default: break;
  }
  return e;
}

std::unique_ptr<inst::ProductDescription> Decoded(const mkdist::ProductFile& file) {
  auto d = std::make_unique<inst::ProductDescription>();
  EXPECT_EQ(inst::DecodeProductForm(file.form.data(), file.form.size(), d.get()), inst::ProductFormResult::kOk);
  return d;
}

// The product file's steps against a built-in table (whose rows past the
// file's are never reached), and its extraction switches.
void ExpectSameSequence(const inst::ProductDescription& d, const inst::WizardSequence& table,
                        const inst::ExtractOptions& options, const char* folderLabel) {
  auto indexOf = [&](inst::WizardState state) {
    for (size_t i = 0; i < table.count; ++i) {
      if (table.rows[i].step == state) return static_cast<int>(i);
    }
    return -1;
  };
  ASSERT_GT(d.stepCount, 0);
  ASSERT_LE(static_cast<size_t>(d.stepCount), table.count);
  for (int i = 0; i < d.stepCount; ++i) {
    SCOPED_TRACE(i);
    const inst::WizardRow& row = table.rows[i];
    const inst::ProductStep& step = d.steps[i];
    const Expected e = FromBuiltIn(row, folderLabel);
    EXPECT_EQ(step.kind, e.kind);
    EXPECT_EQ(step.skip, e.skip);
    if (e.skip != inst::kSkipRuleNever) {
      EXPECT_EQ(step.skipFolder, e.skipFolder);
      EXPECT_EQ(step.skipTo, indexOf(row.skipTo));
    }
    if (e.kind != inst::kKindInstallDone) {
      EXPECT_EQ(step.backTo, indexOf(row.backTo));
      EXPECT_EQ(step.nextTo, indexOf(row.nextTo));
    }
    if (e.kind == inst::kKindFolder) {
      EXPECT_EQ(step.folder, e.folder);
      EXPECT_STREQ(step.label, e.label);
    }
  }
  EXPECT_EQ(table.rows[d.stepCount - 1].action, inst::kActionInstallDone);
  EXPECT_EQ(d.purgeMask, options.PurgeMask);
  EXPECT_EQ((d.extractFlags & inst::kExtractCollectPaths) != 0, options.CollectPaths);
  EXPECT_EQ((d.extractFlags & inst::kExtractMergeRecord) != 0, options.MergeRecord);
  EXPECT_EQ((d.extractFlags & inst::kExtractKeepNewer) != 0, options.KeepNewer);
  EXPECT_EQ((d.extractFlags & inst::kExtractDriverFolderFilter) != 0, options.DriverFolderFilter);
}

TEST(SampleProductFile, SaysWhatTheBuiltInSampleSays) {
  const mkdist::CodePage codePage("1252");
  const mkdist::ProductFile file =
      mkdist::ReadProductFile(INST_SOURCE_DIR "/samples/kesto-sdk/kesto.toml", codePage);
  const auto d = Decoded(file);
  ExpectSameSequence(*d, inst::SampleSequence(), inst::kSampleExtractOptions, inst::kSdkFolderLabel);
  EXPECT_STREQ(d->notesText, inst::kNotesText);
  EXPECT_STREQ(d->groupName, "DRAV Imaging");
  EXPECT_EQ(d->shortcutCount, 21);  // 3 + the 2 LUMAT rows + 16 examples; 19 without LUMATDST.TXT

  std::ifstream licence(INST_SOURCE_DIR "/resources/license.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(licence)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.size(), 7263u);
  EXPECT_EQ(std::string(d->licence), text);
  ASSERT_TRUE(file.name && file.version && file.platform && file.board);
  EXPECT_EQ(*file.board, "SORVI(R)");
}

TEST(SampleProductFile, TheDemoSaysWhatTheBuiltInDemoSays) {
  const mkdist::CodePage codePage("1252");
  const mkdist::ProductFile file = mkdist::ReadProductFile(INST_SOURCE_DIR "/samples/demo/demo.toml", codePage);
  const auto d = Decoded(file);
  ExpectSameSequence(*d, inst::DemoSequence(), inst::kDemoExtractOptions, inst::kDemoFolderLabel);
  ASSERT_EQ(d->driverEntryCount, 1);
  EXPECT_STREQ(d->driverEntries[0].value, inst::kDemoBoardId);
  EXPECT_STREQ(d->program, inst::kDemoProgram + 1);  // without the leading backslash
}

}  // namespace
