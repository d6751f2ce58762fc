/*
 * Tests the component page's rules. ComponentBoxesFor turns a product description and an
 * InstallState into check boxes, and StoreComponentChoice writes the boxes' check marks back into
 * ComponentSelected. ComponentBoxText and ComponentExplanation build the texts shown for a box.
 * Most cases use the built-in product, whose third box is hidden. The last case installs its own
 * product with UseProduct and fills the global g_install. It restores both at the end so later
 * tests start from the state they expect.
 */
#include "pages/component_rules.h"

#include "core/product.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Box 1 is enabled in the rows that give a DLL folder and disabled in the rows that leave it
// empty, whatever its flag says; box 0 is enabled in every row.
TEST(ComponentPage, BoxesAsThePageOpens) {
  struct Case {
    int32_t flag0, flag1;
    const char* dllFolder;
    bool checked0, checked1, enabled1;
  };
  const Case cases[] = {
      {1, 1, "C:\\WINDOWS\\system32", true, true, true},
      {1, 0, "", true, false, false},
      {0, 1, "", false, true, false},  // disabled, but the check mark still shows the flag
      {0, 0, "D:\\dll", false, false, true},
  };
  for (const Case& c : cases) {
    inst::InstallState state{};
    state.ComponentSelected[0] = c.flag0;
    state.ComponentSelected[1] = c.flag1;
    // Flag 2 is set in every row, yet the built-in product's box 2 stays hidden and unchecked, so
    // that box never shows the flag.
    state.ComponentSelected[2] = 1;
    std::strcpy(state.DestFolders[0], "C:\\KESTO");
    std::strcpy(state.DestFolders[1], c.dllFolder);
    inst::ComponentBox boxes[inst::kComponentBoxCount];
    inst::ComponentBoxesFor(inst::BuiltInProduct(), state, boxes);
    EXPECT_EQ(boxes[0].checked, c.checked0);
    EXPECT_TRUE(boxes[0].enabled);
    EXPECT_TRUE(boxes[0].visible);
    EXPECT_EQ(boxes[1].checked, c.checked1);
    EXPECT_EQ(boxes[1].enabled, c.enabled1);
    EXPECT_TRUE(boxes[1].visible);
    EXPECT_FALSE(boxes[2].visible);
    EXPECT_FALSE(boxes[2].checked);
  }
}

// Bit i of mask is the check mark left on box i, and the flags start as the opposite, so each
// stored value must come from the boxes. For mask 5 (binary 101) the flags start 0,1,0 and the
// boxes end checked, unchecked, checked. The flags come back 1 and 0, and the hidden box's flag
// keeps its starting 0.
TEST(ComponentPage, NextStoresEveryCombination) {
  for (int mask = 0; mask < 8; ++mask) {
    inst::InstallState state{};
    for (int i = 0; i < inst::kComponentBoxCount; ++i) state.ComponentSelected[i] = 1 - ((mask >> i) & 1);
    // Flag 3 has no box on this page, so storing must leave its 1 in place.
    state.ComponentSelected[3] = 1;
    inst::ComponentBox boxes[inst::kComponentBoxCount];
    inst::ComponentBoxesFor(inst::BuiltInProduct(), state, boxes);
    for (int i = 0; i < inst::kComponentBoxCount; ++i) boxes[i].checked = ((mask >> i) & 1) != 0;
    inst::StoreComponentChoice(inst::BuiltInProduct(), &state, boxes);
    EXPECT_EQ(state.ComponentSelected[0], mask & 1) << mask;
    EXPECT_EQ(state.ComponentSelected[1], (mask >> 1) & 1) << mask;
    EXPECT_EQ(state.ComponentSelected[2], 1 - ((mask >> 2) & 1)) << mask;  // the hidden box changes nothing
    EXPECT_EQ(state.ComponentSelected[3], 1) << mask;  // flags without a box stay
  }
}

// Only the first two boxes get labels; the null label of box 2 goes with its being hidden in the
// first test.
TEST(ComponentPage, TheBuiltInProductsTexts) {
  inst::ComponentBox boxes[inst::kComponentBoxCount];
  inst::ComponentBoxesFor(inst::BuiltInProduct(), inst::InstallState{}, boxes);
  EXPECT_STREQ(boxes[0].label, "Library SDK and DLL(s) into SDK Folder");
  EXPECT_STREQ(boxes[1].label, "DLL(s) into Windows System Folder");
  EXPECT_EQ(boxes[2].label, nullptr);
  EXPECT_NE(std::strstr(inst::BuiltInProduct().componentsExplanation, "full path to the DLL(s).  The second option"),
            nullptr);
}

// A product's own components: the size after the label when it asks for it,
// and the description of the box with the focus in place of the explanation.
TEST(ComponentPage, SizesAndDescriptions) {
  // UseProduct receives a raw pointer, so the unique_ptr must keep the product alive until
  // UseProduct(nullptr) at the end.
  auto product = std::make_unique<inst::ProductDescription>();
  product->componentsExplanation = "Pick what {product} installs.";
  // The second field holds flags; kComponentShowSize adds the size to this label, and the null
  // description of the next component makes the explanation stand in below it.
  product->components[0] = {0, inst::kComponentShowSize, "Program files", "The program itself."};
  product->components[1] = {2, 0, "Samples", nullptr};
  product->componentCount = 2;
  inst::UseProduct(product.get());
  // state is a reference to the global g_install, which is what the product texts read, so every
  // write here changes the global; saved is copied back at the end.
  inst::InstallState& state = inst::g_install;
  const inst::InstallState saved = state;
  std::strcpy(state.Header.ProductName, "Demo");
  // 7321155 / 1048576 = 6.98199..., shown with three decimals as 6.982 in the expected label.
  state.Header.FolderUnpackedSize[0] = 7321155;  // 6.982 MiByte
  // A size is set here too, but the Samples label in the cases shows none, because that
  // component's flags do not ask for it.
  state.Header.FolderUnpackedSize[2] = 1000;
  inst::ComponentBox boxes[inst::kComponentBoxCount];
  inst::ComponentBoxesFor(*product, state, boxes);
  struct Case {
    int box;
    const char* text;
    const char* below;
  } cases[] = {
      {0, "Program files  (6.982 MiByte)", "The program itself."},
      {1, "Samples", "Pick what Demo installs."},
  };
  for (const Case& c : cases) {
    // Both calls return heap strings that the caller must release with free, as the loop does.
    char* text = inst::ComponentBoxText(boxes[c.box]);
    char* below = inst::ComponentExplanation(*product, boxes[c.box]);
    EXPECT_STREQ(text, c.text);
    EXPECT_STREQ(below, c.below);
    std::free(text);
    std::free(below);
  }
  // A default ComponentBox stands for no component and gets the product explanation, with
  // {product} replaced by the header's product name.
  char* none = inst::ComponentExplanation(*product, inst::ComponentBox{});
  EXPECT_STREQ(none, "Pick what Demo installs.");
  std::free(none);
  state = saved;
  inst::UseProduct(nullptr);
}

}  // namespace
