// The placeholders of a product's texts, and the sample's texts as its
// product file gives them: the same bytes as the stub's built-in texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/product_text.h"
#include "format/product_form.h"
#include "pages/closing_notice.h"
#include "pages/welcome.h"
#include "product_file.h"

namespace {

std::string Expanded(const char* text, const inst::ProductTextValues& values) {
  char* out = inst::TryExpandProductText(text, values);
  EXPECT_NE(out, nullptr);
  std::string result = out ? out : "";
  std::free(out);
  return result;
}

TEST(ProductText, ReplacesKnownPlaceholdersOnly) {
  inst::ProductTextValues values{};
  values.product = "KESTO";
  values.version = "V3.8";
  values.folders[0] = "C:\\KESTO";
  values.folders[15] = "D:\\Last";
  const struct {
    const char* text;
    const char* expected;
  } rows[] = {
      {"{product} {version}", "KESTO V3.8"},
      {"{board}|{platform}", "|"},  // not given: empty
      {"{folder0}\\doc", "C:\\KESTO\\doc"},
      {"{folder15} {folder16} {folder01}", "D:\\Last {folder16} {folder01}"},
      {"{{product}} }} {{", "{product} } {"},
      {"{produkt} {product", "{produkt} {product"},
      {"100% %s %n", "100% %s %n"},  // never a format
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(Expanded(row.text, values), row.expected) << row.text;
  EXPECT_TRUE(inst::IsProductPlaceholder("folder9", 7));
  EXPECT_FALSE(inst::IsProductPlaceholder("folder", 6));
}

TEST(ProductText, TheSampleFileGivesTheBuiltInTexts) {
  const mkdist::CodePage codePage("1252");
  const mkdist::ProductFile file =
      mkdist::ReadProductFile(INST_SOURCE_DIR "/samples/kesto-sdk/kesto.toml", codePage);
  auto d = std::make_unique<inst::ProductDescription>();
  ASSERT_EQ(inst::DecodeProductForm(file.form.data(), file.form.size(), d.get()), inst::ProductFormResult::kOk);

  inst::DistributionHeader header{};
  std::strcpy(header.ProductName, file.name->c_str());
  std::strcpy(header.ProductVersion, file.version->c_str());
  std::strcpy(header.ProductPlatform, file.platform->c_str());
  std::strcpy(header.BoardFamily, file.board->c_str());
  inst::ProductTextValues values{};
  values.product = header.ProductName;
  values.version = header.ProductVersion;
  values.platform = header.ProductPlatform;
  values.board = header.BoardFamily;
  values.makerWebSite = inst::kMakerWebSite;  // the address this build's stub was configured with

  char* welcome = inst::MakeWelcomeText(header);
  EXPECT_EQ(Expanded(d->welcome, values), welcome);
  std::free(welcome);
  char* notice = inst::MakeClosingNoticeText(header.BoardFamily);
  EXPECT_EQ(Expanded(d->closingNotice, values), notice);
  std::free(notice);
}

}  // namespace
