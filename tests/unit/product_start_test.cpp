// The stub's start-up read of the product's description: a sound one
// becomes the product in use and leaves the entries after it to the check
// and the extraction; one that fails its checksums or its decode ends the run
// with the corrupted-record report before anything else is read.
#include "shell/product_start.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/install_state.h"
#include "core/product.h"
#include "engine/payload_reader.h"
#include "engine/record_reader.h"
#include "format/product_form.h"
#include "product_encode.h"
#include "support/distribution_fixture.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace {

using fixture::Bytes;

constexpr char kOwnCaption[] = "Packager's Own Setup";

// The sample with its own caption and an agreement, in the form mkdist stores.
Bytes OwnForm() {
  auto product = std::make_unique<inst::ProductDescription>(inst::SampleProduct());
  product->caption = kOwnCaption;
  product->licence = "Terms.";
  return mkdist::EncodeProductForm(*product);
}

Bytes DescriptionEntry(const Bytes& form, uint32_t method = inst::kMethodPacked) {
  fixture::Entry entry;
  entry.name = inst::kDescriptionEntryName;
  entry.folder = inst::kDescriptionFolderIndex;
  entry.contents = form;
  entry.method = method;
  return fixture::EncodeEntry(entry);
}

class ProductStart : public ::testing::Test {
 protected:
  FakePlatform fake;
  TempDir dir;

  void SetUp() override {
    inst::g_install = inst::InstallState{};
    inst::ResetPayloadReader();
    inst::UseProduct(nullptr);
  }
  void TearDown() override {
    if (inst::g_install.ProgramFile) inst::Sys().Close(inst::g_install.ProgramFile);
    inst::g_install.ProgramFile = nullptr;
    inst::UseProduct(nullptr);
  }
  // The payload as the program file from offset 0, entry 0 announced, with
  // fileCount entries in all.
  void Start(const Bytes& payload, uint32_t fileCount, uint64_t* entriesStart) {
    dir.Write("setup.exe", payload);
    inst::g_install.Header.VolumeNumber = inst::kSingleFileVolume;
    inst::g_install.Header.DescriptionEntry = inst::kDescriptionInEntry0;
    inst::g_install.Header.FileCount = fileCount;
    inst::g_install.ProgramFile = inst::Sys().OpenRead((dir / "setup.exe").c_str());
    ASSERT_NE(inst::g_install.ProgramFile, nullptr);
    inst::LoadProductDescription(entriesStart);
  }
};

TEST_F(ProductStart, ASoundDescriptionBecomesTheProduct) {
  for (uint32_t method : {inst::kMethodPacked, inst::kMethodStored}) {
    SCOPED_TRACE(method);
    TearDown();
    SetUp();
    const Bytes entry = DescriptionEntry(OwnForm(), method);
    Bytes payload = entry;
    payload.push_back(0x55);  // the next entry
    uint64_t entriesStart = 0;
    Start(payload, 3, &entriesStart);
    EXPECT_STREQ(inst::ProductCaption(), kOwnCaption);
    EXPECT_STREQ(inst::Product().licence, "Terms.");
    EXPECT_EQ(inst::g_install.Header.FileCount, 2u);
    EXPECT_EQ(entriesStart, entry.size());
    EXPECT_TRUE(fake.shown.empty());
  }
}

TEST_F(ProductStart, AnUnsoundDescriptionIsACorruptedRecord) {
  Bytes flipped = DescriptionEntry(OwnForm());
  flipped.back() ^= 1;
  Bytes form = OwnForm();
  form[4] = 2;  // a form version this stub does not know
  Bytes noSequence = OwnForm();
  noSequence.resize(inst::kProductFormHeaderSize);  // no step at all
  noSequence[8] = static_cast<uint8_t>(noSequence.size());
  noSequence[9] = noSequence[10] = noSequence[11] = 0;
  struct Row {
    const char* what;
    Bytes payload;
    uint32_t fileCount;
  };
  const std::vector<Row> rows = {
      {"a damaged entry", flipped, 2},
      {"a later form", DescriptionEntry(form), 2},
      {"steps that cannot run", DescriptionEntry(noSequence), 2},
      {"no entry at all", Bytes(), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    fake.shown.clear();
    uint64_t entriesStart = 0;
    EXPECT_THROW(Start(row.payload, row.fileCount, &entriesStart), ProcessEnded);
    ASSERT_EQ(fake.shown.size(), 1u);
    EXPECT_NE(fake.shown[0].text.find(inst::kCorruptedRecord), std::string::npos);
    EXPECT_EQ(inst::g_install.Header.FileCount, row.fileCount);  // nothing taken for the description
    EXPECT_EQ(&inst::Product(), &inst::BuiltInProduct());
  }
}

}  // namespace
