// The placeholders of a product's texts, and how the product in use fills
// them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/install_state.h"
#include "core/product.h"
#include "core/product_text.h"
#include "support/fake_platform.h"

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

// The product in use fills its texts from the header, its web addresses and
// the folders as they stand; without a board, the paragraphs naming one go.
TEST(ProductText, ExpandsFromTheInstallState) {
  FakePlatform fake;
  inst::g_install = inst::InstallState{};
  std::strcpy(inst::g_install.Header.ProductName, "KESTO");
  std::strcpy(inst::g_install.DestFolders[0], "C:\\KESTO");
  const struct {
    const char* board;
    const char* text;
    const char* expected;
  } rows[] = {
      {"SORVI(R)", "A {board}.\n\nB {product}.", "A SORVI(R).\n\nB KESTO."},
      {"", "A {board}.\n\nB {product}.", "B KESTO."},
      {"", "A.\n\nB {board}\nC.\n\nD {folder0} {maker_web_site}", "A.\n\nD C:\\KESTO " INST_MAKER_WEB_SITE},
      {"", "{board}", ""},
      {"", "A\n\n\nB", "A\n\n\nB"},  // paragraphs without the board stay as they were
  };
  for (const auto& row : rows) {
    std::strcpy(inst::g_install.Header.BoardFamily, row.board);
    char* text = inst::ExpandProductText(row.text);
    EXPECT_STREQ(text, row.expected) << row.text;
    std::free(text);
  }
  inst::g_install = inst::InstallState{};
}

}  // namespace
