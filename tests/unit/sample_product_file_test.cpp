// The sample's product file describes the built-in product field by field,
// so an installer built from it installs what one without a description
// does; the stub carries the built-in one in the same form, made from the
// sample's code with the agreement the product file names.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/product.h"
#include "format/product_form.h"
#include "product_encode.h"
#include "product_file.h"

namespace {

// When either pointer is null, both must be null, so a missing text on one side only fails;
// otherwise the contents are compared. The field name is attached to any failure.
void ExpectSameText(const char* got, const char* want, const char* field) {
  if (want == nullptr || got == nullptr) {
    EXPECT_EQ(got, want) << field;
  } else {
    EXPECT_STREQ(got, want) << field;
  }
}

// The field name is stringized into the failure message, and the parenthesised arguments let it
// take both whole descriptions and array elements.
#define EXPECT_SAME_TEXT(a, b, field) ExpectSameText((a).field, (b).field, #field)

// f is the description under test and b the reference. Each count is asserted equal before its
// loop, because the loop bound comes from f but also indexes b; a failed ASSERT leaves only this
// helper, and the calling test goes on.
void ExpectSameDescription(const inst::ProductDescription& f, const inst::ProductDescription& b) {
  EXPECT_SAME_TEXT(f, b, vendor);
  EXPECT_SAME_TEXT(f, b, caption);
  EXPECT_SAME_TEXT(f, b, welcome);
  EXPECT_SAME_TEXT(f, b, publisher);
  EXPECT_SAME_TEXT(f, b, displayName);
  EXPECT_SAME_TEXT(f, b, productId);
  EXPECT_SAME_TEXT(f, b, makerWebSite);
  EXPECT_SAME_TEXT(f, b, javaVendorWebSite);
  EXPECT_SAME_TEXT(f, b, componentsHeading);
  EXPECT_SAME_TEXT(f, b, componentsExplanation);
  EXPECT_SAME_TEXT(f, b, notesText);
  EXPECT_SAME_TEXT(f, b, closingNotice);
  EXPECT_SAME_TEXT(f, b, groupName);
  EXPECT_SAME_TEXT(f, b, program);
  EXPECT_SAME_TEXT(f, b, javaSubfolder);
  EXPECT_EQ(f.groupScope, b.groupScope);
  EXPECT_EQ(f.groupFlags, b.groupFlags);
  EXPECT_EQ(f.purgeMask, b.purgeMask);
  EXPECT_EQ(f.extractFlags, b.extractFlags);

  ASSERT_EQ(f.stepCount, b.stepCount);
  for (int i = 0; i < f.stepCount; ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const inst::ProductStep& x = f.steps[i];
    const inst::ProductStep& y = b.steps[i];
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.skip, y.skip);
    EXPECT_EQ(x.skipFolder, y.skipFolder);
    EXPECT_EQ(x.skipTo, y.skipTo);
    EXPECT_EQ(x.backTo, y.backTo);
    EXPECT_EQ(x.nextTo, y.nextTo);
    EXPECT_EQ(x.folder, y.folder);
    EXPECT_SAME_TEXT(x, y, label);
    EXPECT_SAME_TEXT(x, y, detail);
  }
  ASSERT_EQ(f.componentCount, b.componentCount);
  for (int i = 0; i < f.componentCount; ++i) {
    SCOPED_TRACE("component " + std::to_string(i));
    EXPECT_EQ(f.components[i].folder, b.components[i].folder);
    EXPECT_EQ(f.components[i].flags, b.components[i].flags);
    EXPECT_SAME_TEXT(f.components[i], b.components[i], label);
    EXPECT_SAME_TEXT(f.components[i], b.components[i], description);
  }
  ASSERT_EQ(f.folderCount, b.folderCount);
  for (int i = 0; i < f.folderCount; ++i) {
    SCOPED_TRACE("folder " + std::to_string(i));
    EXPECT_EQ(f.folders[i].folder, b.folders[i].folder);
    EXPECT_EQ(f.folders[i].root, b.folders[i].root);
    EXPECT_EQ(f.folders[i].base, b.folders[i].base);
    EXPECT_SAME_TEXT(f.folders[i], b.folders[i], path);
    EXPECT_SAME_TEXT(f.folders[i], b.folders[i], legacy);
    EXPECT_SAME_TEXT(f.folders[i], b.folders[i], option);
  }
  ASSERT_EQ(f.shortcutCount, b.shortcutCount);
  for (int i = 0; i < f.shortcutCount; ++i) {
    SCOPED_TRACE("shortcut " + std::to_string(i));
    const inst::ProductShortcut& x = f.shortcuts[i];
    const inst::ProductShortcut& y = b.shortcuts[i];
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.folder, y.folder);
    EXPECT_EQ(x.iconIndex, y.iconIndex);
    EXPECT_SAME_TEXT(x, y, title);
    EXPECT_SAME_TEXT(x, y, description);
    EXPECT_SAME_TEXT(x, y, target);
    EXPECT_SAME_TEXT(x, y, arguments);
    EXPECT_SAME_TEXT(x, y, workingFolder);
    EXPECT_SAME_TEXT(x, y, icon);
    EXPECT_SAME_TEXT(x, y, onlyIf);
  }
  ASSERT_EQ(f.notesFileCount, b.notesFileCount);
  for (int i = 0; i < f.notesFileCount; ++i) {
    EXPECT_EQ(f.notesFiles[i].flags, b.notesFiles[i].flags) << i;
    EXPECT_SAME_TEXT(f.notesFiles[i], b.notesFiles[i], name);
  }
  // Only the number of driver entries is compared, not their contents.
  EXPECT_EQ(f.driverEntryCount, b.driverEntryCount);
}

// Reads the sample product file with code page "1252" into form bytes, decodes them, and compares
// the result field by field with the built-in description.
TEST(SampleProductFile, DescribesTheBuiltInProduct) {
  const mkdist::CodePage codePage("1252");
  const mkdist::ProductFile file =
      mkdist::ReadProductFile(INST_SOURCE_DIR "/samples/kesto-sdk/kesto.toml", codePage);
  auto d = std::make_unique<inst::ProductDescription>();
  // Nothing is compared unless decoding succeeds with kOk.
  ASSERT_EQ(inst::DecodeProductForm(file.form.data(), file.form.size(), d.get()), inst::ProductFormResult::kOk);
  const inst::ProductDescription& builtIn = inst::BuiltInProduct();
  ExpectSameDescription(*d, builtIn);
  // The built-in product, with its agreement, is one the decoder would take.
  auto withLicence = std::make_unique<inst::ProductDescription>(builtIn);
  withLicence->licence = "the agreement";
  EXPECT_EQ(inst::CheckProductSequence(*withLicence).fault, inst::SequenceFault::kNone);

  // Binary mode keeps the file's line ends as stored, so the byte count and the comparison below
  // see the exact bytes.
  std::ifstream licence(INST_SOURCE_DIR "/resources/license.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(licence)), std::istreambuf_iterator<char>());
  // The length is fixed at 7263 bytes, so a changed licence file fails here before the content
  // comparison.
  EXPECT_EQ(text.size(), 7263u);
  // Building a std::string from a null pointer is undefined, so this is asserted first.
  ASSERT_NE(d->licence, nullptr);
  EXPECT_EQ(std::string(d->licence), text);
  // All four fields must be present before board is dereferenced.
  ASSERT_TRUE(file.name && file.version && file.platform && file.board);
  EXPECT_EQ(*file.board, "SORVI(R)");
}

// What the stub's build packs into its resources: the sample with its
// agreement, through the encoder, reads back as the same description.
TEST(SampleProductFile, TheBuiltInFormReadsBackAsTheSample) {
  std::ifstream file(INST_SOURCE_DIR "/resources/license.txt", std::ios::binary);
  const std::string licence((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(licence.size(), 7263u);
  auto sample = std::make_unique<inst::ProductDescription>(inst::SampleProduct());
  // The pointer borrows the local string's buffer, which lives until the test ends, past every use
  // of the sample.
  sample->licence = licence.c_str();
  // The encoded bytes are the form the stub's build would carry, and they must decode back
  // unchanged.
  const std::vector<uint8_t> form = mkdist::EncodeProductForm(*sample);
  auto decoded = std::make_unique<inst::ProductDescription>();
  ASSERT_EQ(inst::DecodeProductForm(form.data(), form.size(), decoded.get()), inst::ProductFormResult::kOk);
  ExpectSameDescription(*decoded, *sample);
  // The Java page texts are not covered by ExpectSameDescription, so they are compared here, each
  // required to be present in the sample.
  for (int i = 0; i < inst::kJavaPageTextCount; ++i) {
    ASSERT_NE(sample->javaTexts[i], nullptr) << i;
    ExpectSameText(decoded->javaTexts[i], sample->javaTexts[i], "javaTexts");
  }
  // The licence is checked as a whole string, so a cut or changed agreement fails.
  ASSERT_NE(decoded->licence, nullptr);
  EXPECT_EQ(std::string(decoded->licence), licence);
}

}  // namespace
