// The sample SDK's product file says what the stub's built-in sample says:
// the same sequence (steps, Back and Next targets, skip rules, folder pages
// and labels), the same extraction switches, notes text and licence.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "format/product_form.h"
#include "pages/notes.h"
#include "product_file.h"
#include "shell/sample_sequence.h"

namespace {

struct Expected {
  uint8_t kind, skip, skipFolder, folder;
  const char* label;
};

// The built-in action of each sample row as a step of the product file.
Expected FromBuiltIn(const inst::WizardRow& row) {
  Expected e{inst::kKindInstallDone, inst::kSkipRuleNever, 0, 0, nullptr};
  switch (row.action) {
    case inst::kActionWelcomePlain: e.kind = inst::kKindWelcome; break;
    case inst::kActionAdminNotice: e.kind = inst::kKindAdminNotice; break;
    case inst::kActionLicence: e.kind = inst::kKindLicence; break;
    case inst::kActionComponents: e.kind = inst::kKindComponents; break;
    case inst::kActionSdkFolder: e = {inst::kKindFolder, 0, 0, 0, inst::kSdkFolderLabel}; break;
    case inst::kActionDllFolder: e = {inst::kKindFolder, 0, 0, 1, inst::kDllFolderLabel}; break;
    case inst::kActionExistingFolder: e.kind = inst::kKindExistingFolder; break;
    case inst::kActionInstallFiles: e.kind = inst::kKindInstallFiles; break;
    case inst::kActionProgramGroup: e.kind = inst::kKindProgramGroup; break;
    case inst::kActionNotes: e.kind = inst::kKindNotes; break;
    case inst::kActionClosingNotice: e.kind = inst::kKindClosingNotice; break;
    case inst::kActionInstallDone: e.kind = inst::kKindInstallDone; break;
    default: ADD_FAILURE() << "an action the sample does not run: " << row.action;
  }
  switch (row.skip) {
    case inst::kSkipUnlessSdkSelected: e.skip = inst::kSkipRuleUnlessSelected, e.skipFolder = 0; break;
    case inst::kSkipUnlessDllSelected: e.skip = inst::kSkipRuleUnlessSelected, e.skipFolder = 1; break;
    case inst::kSkipUnlessSdkFolderExists: e.skip = inst::kSkipRuleUnlessFolderExists, e.skipFolder = 0; break;
    default: break;
  }
  return e;
}

TEST(SampleProductFile, SaysWhatTheBuiltInSampleSays) {
  const mkdist::CodePage codePage("1252");
  const mkdist::ProductFile file =
      mkdist::ReadProductFile(INST_SOURCE_DIR "/samples/kesto-sdk/kesto.toml", codePage);
  auto d = std::make_unique<inst::ProductDescription>();
  ASSERT_EQ(inst::DecodeProductForm(file.form.data(), file.form.size(), d.get()), inst::ProductFormResult::kOk);

  // Rows of the built-in table by their state; the product file names rows by index.
  const inst::WizardSequence& sample = inst::SampleSequence();
  auto indexOf = [&](inst::WizardState state) {
    for (size_t i = 0; i < sample.count; ++i) {
      if (sample.rows[i].step == state) return static_cast<int>(i);
    }
    return -1;
  };
  // The built-in table's last row (Unpacking done) is never reached.
  ASSERT_EQ(static_cast<size_t>(d->stepCount), sample.count - 1);
  for (int i = 0; i < d->stepCount; ++i) {
    SCOPED_TRACE(i);
    const inst::WizardRow& row = sample.rows[i];
    const inst::ProductStep& step = d->steps[i];
    const Expected e = FromBuiltIn(row);
    EXPECT_EQ(step.kind, e.kind);
    EXPECT_EQ(step.skip, e.skip);
    if (e.skip != inst::kSkipRuleNever) {
      EXPECT_EQ(step.skipFolder, e.skipFolder);
      EXPECT_EQ(step.skipTo, indexOf(row.skipTo));
    }
    EXPECT_EQ(step.backTo, indexOf(row.backTo));
    EXPECT_EQ(step.nextTo, indexOf(row.nextTo));
    if (e.kind == inst::kKindFolder) {
      EXPECT_EQ(step.folder, e.folder);
      EXPECT_STREQ(step.label, e.label);
    }
  }

  EXPECT_EQ(d->purgeMask, inst::kSampleExtractOptions.PurgeMask);
  EXPECT_EQ((d->extractFlags & inst::kExtractCollectPaths) != 0, inst::kSampleExtractOptions.CollectPaths);
  EXPECT_EQ((d->extractFlags & inst::kExtractMergeRecord) != 0, inst::kSampleExtractOptions.MergeRecord);
  EXPECT_EQ((d->extractFlags & inst::kExtractKeepNewer) != 0, inst::kSampleExtractOptions.KeepNewer);
  EXPECT_EQ((d->extractFlags & inst::kExtractDriverFolderFilter) != 0,
            inst::kSampleExtractOptions.DriverFolderFilter);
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

}  // namespace
