// The product description's form: what the stub's decoder accepts, what it
// refuses, and which step sequences it lets the wizard run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/product_form.h"
#include "product_form_writer.h"

namespace {

using inst::ProductFormResult;
using inst::SequenceFault;
using Bytes = std::vector<uint8_t>;

// One step field's seven values, in the order MakeForm writes them. skipTo, backTo and nextTo are
// row indexes into the same step list, so a StepSpec is only meaningful inside its list.
struct StepSpec {
  uint8_t kind, skip, skipFolder, skipTo, backTo, nextTo, folder;
};

// The sample's sequence, in the form's numbers (row indexes as targets).
const std::vector<StepSpec> kSampleSteps = {
    {inst::kKindWelcome, 0, 0, 0, 0, 1, 0},
    {inst::kKindAdminNotice, 0, 0, 0, 0, 2, 0},
    {inst::kKindLicence, 0, 0, 0, 0, 3, 0},
    {inst::kKindComponents, 0, 0, 0, 3, 4, 0},
    {inst::kKindFolder, inst::kSkipRuleUnlessSelected, 0, 5, 3, 5, 0},
    {inst::kKindFolder, inst::kSkipRuleUnlessSelected, 1, 7, 3, 6, 1},
    {inst::kKindExistingFolder, inst::kSkipRuleUnlessFolderExists, 0, 7, 3, 7, 0},
    {inst::kKindInstallFiles, 0, 0, 0, 7, 8, 0},
    {inst::kKindProgramGroup, inst::kSkipRuleUnlessSelected, 0, 9, 8, 9, 0},
    {inst::kKindNotes, inst::kSkipRuleUnlessSelected, 0, 10, 9, 10, 0},
    {inst::kKindClosingNotice, 0, 0, 0, 10, 11, 0},
    {inst::kKindInstallDone, 0, 0, 11, 11, 11, 0},
};

// A complete form around steps; extra fields go at the end.
Bytes MakeForm(const std::vector<StepSpec>& steps, void (*extra)(mkdist::FormWriter&) = nullptr) {
  // The caption is written first. RefusesDamagedForms relies on that when it takes firstValue to
  // be the start of the caption's text.
  mkdist::FormWriter w;
  w.Text(inst::kTagCaption, "ZAMO(R) Software Installation");
  w.Text(inst::kTagWelcome, "\n\nWelcome to {product} {version}");
  w.Text(inst::kTagLicence, "Terms\r\n");
  w.Text(inst::kTagNotesText, "Files installed!");
  w.Text(inst::kTagClosingNotice, "After installing the {board} frame grabber");
  w.Text(inst::kTagGroupName, "DRAV Imaging");
  // The group field holds the scope, then its flags. The first test reads the scope back as
  // groupScope.
  w.Field(inst::kTagGroup, {inst::kGroupAllUsers, inst::kGroupOpensAtEnd});
  // The first test expects this field's leading value of 1 to come back as purgeMask.
  w.Field(inst::kTagExtract, {1, 0, 0, 0, inst::kExtractCollectPaths});
  // This is the form's one component. RefusesDamagedForms appends three more, and the fourth in
  // all is refused.
  w.Field(inst::kTagComponent, {0, inst::kComponentSelected});
  w.Text(inst::kTagComponentLabel, "Library SDK and DLL(s) into SDK Folder");
  // The shortcut field is followed by its title, target and arguments texts. No icon text is
  // written, so the decoded shortcut's icon stays nullptr.
  w.Field(inst::kTagShortcut, {inst::kShortcutProgram, 0, 0});
  w.Text(inst::kTagShortcutTitle, "KESTO Release Notes");
  w.Text(inst::kTagShortcutTarget, "NotePad");
  w.Text(inst::kTagShortcutArguments, "KESTORLS.TXT");
  // Steps follow all the texts, one field per StepSpec in list order, so a row's index is its step
  // index.
  for (const StepSpec& s : steps) {
    w.Field(inst::kTagStep, {s.kind, s.skip, s.skipFolder, s.skipTo, s.backTo, s.nextTo, s.folder});
  }
  // extra runs after the steps, so whatever it adds ends the form.
  if (extra) extra(w);
  return w.Finish();
}

// Decoded texts point into form's bytes, so a description is usable only while its form lives. The
// static scratch takes the output when a caller wants only the result.
ProductFormResult Decode(const Bytes& form, inst::ProductDescription* out = nullptr) {
  static inst::ProductDescription scratch;
  return inst::DecodeProductForm(form.data(), form.size(), out ? out : &scratch);
}

TEST(ProductForm, DecodesTheSampleSequenceWithTextsInPlace) {
  const Bytes form = MakeForm(kSampleSteps);
  inst::ProductDescription d;
  ASSERT_EQ(Decode(form, &d), ProductFormResult::kOk);
  EXPECT_STREQ(d.caption, "ZAMO(R) Software Installation");
  EXPECT_STREQ(d.groupName, "DRAV Imaging");
  EXPECT_EQ(d.groupScope, inst::kGroupAllUsers);
  // The extract field's first value, 1, becomes purgeMask.
  EXPECT_EQ(d.purgeMask, 1u);
  ASSERT_EQ(d.stepCount, 12);
  // Row 5, the second folder page, keeps folder 1 and skipTo 7 exactly as written.
  EXPECT_EQ(d.steps[5].folder, 1);
  EXPECT_EQ(d.steps[5].skipTo, 7);
  ASSERT_EQ(d.shortcutCount, 1);
  EXPECT_STREQ(d.shortcuts[0].arguments, "KESTORLS.TXT");
  // A text the form never supplies decodes as nullptr, not as an empty string.
  EXPECT_EQ(d.shortcuts[0].icon, nullptr);
  EXPECT_EQ(d.publisher, nullptr);
  // Texts point into the form's own bytes.
  const auto* at = reinterpret_cast<const uint8_t*>(d.caption);
  // The caption must lie strictly inside the form's bytes, which shows the decoder keeps pointers
  // instead of copying text.
  EXPECT_TRUE(at > form.data() && at < form.data() + form.size());
}

// The two tags differ only in bit 0x8000. With that bit clear, an unknown field is skipped; with
// it set, the decode fails with kUnknownRequired.
TEST(ProductForm, UnknownFieldsArePassedOverUnlessTheyMustBeUnderstood) {
  EXPECT_EQ(Decode(MakeForm(kSampleSteps, [](mkdist::FormWriter& w) { w.Text(0x0777, "later"); })),
            ProductFormResult::kOk);
  EXPECT_EQ(Decode(MakeForm(kSampleSteps, [](mkdist::FormWriter& w) { w.Text(0x8777, "later"); })),
            ProductFormResult::kUnknownRequired);
}

// Each damage of a good form, and what the decoder says.
TEST(ProductForm, RefusesDamagedForms) {
  const Bytes good = MakeForm(kSampleSteps);
  // This is the first field's value offset. Because the caption is written first, it is where the
  // caption's characters start.
  const size_t firstValue = inst::kProductFormHeaderSize + inst::kProductFieldHeaderSize;  // the caption's text
  struct Row {
    const char* what;
    Bytes form;
    ProductFormResult result;
  };
  std::vector<Row> rows;
  // Each row edits its own copy of good, so one row's damage never reaches another.
  auto edited = [&](auto edit) {
    Bytes form = good;
    edit(form);
    return form;
  };
  rows.push_back({"magic", edited([](Bytes& f) { f[0] = 'X'; }), ProductFormResult::kBadHeader});
  // Bytes 8 to 11 hold the form's total length. Adding one to the lowest byte makes it disagree
  // with the real size.
  rows.push_back({"length field", edited([](Bytes& f) { f[8] += 1; }), ProductFormResult::kBadHeader});
  // Byte 4 is the version. A higher one gets kNewerVersion, which is kept apart from a plain bad
  // header.
  rows.push_back({"version 2", edited([](Bytes& f) { f[4] = 2; }), ProductFormResult::kNewerVersion});
  rows.push_back({"field past the end", edited([&](Bytes& f) { f[inst::kProductFormHeaderSize + 2] = 0xFF; }),
                  ProductFormResult::kBadField});
  // The caption's terminator sits at firstValue plus the text's length. Overwriting it leaves the
  // text unterminated inside its field.
  rows.push_back({"text without terminator",
                  edited([&](Bytes& f) { f[firstValue + std::strlen("ZAMO(R) Software Installation")] = 'x'; }),
                  ProductFormResult::kBadField});
  // A terminator that comes before the field's end is refused as well.
  rows.push_back({"zero inside a text", edited([&](Bytes& f) { f[firstValue + 2] = 0; }), ProductFormResult::kBadField});
  // Dropping three bytes leaves the header's length stale, so the header check refuses the form
  // before any field is read.
  rows.push_back({"cut inside a field header", Bytes(good.begin(), good.end() - 3), ProductFormResult::kBadHeader});
  // kProductStepKindCount is one past the last valid kind.
  rows.push_back({"step kind out of range", MakeForm({{inst::kProductStepKindCount, 0, 0, 0, 0, 0, 0}}),
                  ProductFormResult::kBadValue});
  rows.push_back({"folder 16", MakeForm({{inst::kKindFolder, 0, 0, 0, 0, 0, 16}}), ProductFormResult::kBadValue});
  // A notes file name text appended after the steps has no field before it that it could belong
  // to.
  rows.push_back({"orphan shortcut field", MakeForm(kSampleSteps, [](mkdist::FormWriter& w) {
                    w.Text(inst::kTagNotesFileName, "KESTODST.TXT");
                  }), ProductFormResult::kOrphanField});
  // Components 1 to 3 added to MakeForm's component 0 make four, one more than the decoder takes.
  rows.push_back({"fourth component", MakeForm(kSampleSteps, [](mkdist::FormWriter& w) {
                    for (uint8_t i = 1; i <= 3; ++i) {
                      w.Field(inst::kTagComponent, {i, 0});
                      w.Text(inst::kTagComponentLabel, "more");
                    }
                  }), ProductFormResult::kTooMany});
  // A shortcut with a title but no target text is incomplete.
  rows.push_back({"shortcut without target", MakeForm(kSampleSteps, [](mkdist::FormWriter& w) {
                    w.Field(inst::kTagShortcut, {0, 0, 0});
                    w.Text(inst::kTagShortcutTitle, "no target");
                  }), ProductFormResult::kBadField});
  rows.push_back({"group scope 3", MakeForm(kSampleSteps, [](mkdist::FormWriter& w) { w.Field(inst::kTagGroup, {3, 0}); }),
                  ProductFormResult::kBadValue});
  // Decode without an output decodes into the static scratch.
  for (const Row& row : rows) EXPECT_EQ(Decode(row.form), row.result) << row.what;
}

TEST(ProductForm, EveryPrefixOfAGoodFormIsRefused) {
  const Bytes good = MakeForm(kSampleSteps);
  for (size_t length = 0; length < good.size(); ++length) {
    Bytes cut(good.begin(), good.begin() + static_cast<long>(length));
    if (cut.size() >= inst::kProductFormHeaderSize) {
      // For every cut that holds a whole header, bytes 8 to 11 are rewritten to the cut's length,
      // least significant byte first. The refusal must then come from the cut fields or the
      // missing steps, not from the length check.
      for (int i = 0; i < 4; ++i) cut[8 + i] = static_cast<uint8_t>(length >> (8 * i));  // a consistent header
    }
    EXPECT_NE(Decode(cut), ProductFormResult::kOk) << length;
  }
}

// Sequences the wizard cannot run, each with the step the check names.
TEST(ProductForm, ChecksTheSequence) {
  struct Row {
    const char* what;
    std::vector<StepSpec> steps;
    SequenceFault fault;
    int step;
  };
  // Copies the sample and swaps in one row, so each case differs from a runnable sequence by a
  // single step.
  auto with = [](size_t row, StepSpec replacement) {
    std::vector<StepSpec> steps = kSampleSteps;
    steps[row] = replacement;
    return steps;
  };
  // Dropping the final done step and pointing row 10's next at itself leaves no step that ends the
  // run. The check names step 10.
  std::vector<StepSpec> noEnd(kSampleSteps.begin(), kSampleSteps.end() - 1);
  noEnd.back().nextTo = 10;
  // Each row below breaks one rule. Row 4 skipping to 4 is not forward. Row 9 going back to 3
  // crosses the extraction at 7. When row 6 becomes a second extraction, the check names the later
  // one, 7. Faults with no single culprit report step -1.
  const std::vector<Row> rows = {
      {"the sample", kSampleSteps, SequenceFault::kNone, -1},
      {"no step", {}, SequenceFault::kEmpty, -1},
      {"next leads back", with(2, {inst::kKindLicence, 0, 0, 0, 0, 1, 0}), SequenceFault::kNotForward, 2},
      {"skip to itself", with(4, {inst::kKindFolder, 1, 0, 4, 3, 5, 0}), SequenceFault::kNotForward, 4},
      {"back leads forward", with(1, {inst::kKindAdminNotice, 0, 0, 0, 2, 2, 0}), SequenceFault::kBackForward, 1},
      {"target outside", with(1, {inst::kKindAdminNotice, 0, 0, 0, 0, 40, 0}), SequenceFault::kTargetOutside, 1},
      {"an end state's target outside", with(11, {inst::kKindInstallDone, 0, 0, 11, 11, 40, 0}),
       SequenceFault::kTargetOutside, 11},
      {"back over the extraction", with(9, {inst::kKindNotes, 1, 0, 10, 3, 10, 0}), SequenceFault::kBackOverInstall, 9},
      {"no end", noEnd, SequenceFault::kNoEnd, 10},
      {"two extractions", with(6, {inst::kKindInstallFiles, 0, 0, 0, 6, 7, 0}), SequenceFault::kTwoInstalls, 7},
      {"no extraction", with(7, {inst::kKindDllSearch, 0, 0, 0, 7, 8, 0}), SequenceFault::kNoInstall, -1},
      {"group before the files", with(3, {inst::kKindProgramGroup, 0, 0, 0, 3, 4, 0}), SequenceFault::kNeedsFiles, 3},
      {"a folder page after the files", with(9, {inst::kKindFolder, 0, 0, 0, 9, 10, 0}), SequenceFault::kAfterInstall, 9},
  };
  for (const Row& row : rows) {
    inst::ProductDescription d;
    // The decode must return kBadSequence exactly when the check finds a fault. The check reads d
    // afterwards, so the test relies on the steps being decoded even when the sequence is refused.
    const ProductFormResult result = Decode(MakeForm(row.steps), &d);
    const inst::SequenceCheck check = inst::CheckProductSequence(d);
    EXPECT_EQ(check.fault, row.fault) << row.what;
    EXPECT_EQ(check.step, row.step) << row.what;
    EXPECT_EQ(result, row.fault == SequenceFault::kNone ? ProductFormResult::kOk : ProductFormResult::kBadSequence)
        << row.what;
  }
}

// This form has a welcome text but no licence text. The licence step at index 1 is therefore the
// one named as missing its text.
TEST(ProductForm, AStepNeedsTheTextItShows) {
  mkdist::FormWriter w;
  w.Text(inst::kTagWelcome, "Hello");
  w.Field(inst::kTagStep, {inst::kKindWelcome, 0, 0, 0, 0, 1, 0});
  w.Field(inst::kTagStep, {inst::kKindLicence, 0, 0, 0, 0, 2, 0});
  w.Field(inst::kTagStep, {inst::kKindInstallFiles, 0, 0, 0, 2, 3, 0});
  w.Field(inst::kTagStep, {inst::kKindInstallDone, 0, 0, 3, 3, 3, 0});
  const Bytes form = w.Finish();
  inst::ProductDescription d;
  EXPECT_EQ(Decode(form, &d), ProductFormResult::kBadSequence);
  const inst::SequenceCheck check = inst::CheckProductSequence(d);
  EXPECT_EQ(check.fault, SequenceFault::kMissingText);
  EXPECT_EQ(check.step, 1);
}

}  // namespace
