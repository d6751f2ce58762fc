#include "pages/component_rules.h"

#include "core/product.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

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

TEST(ComponentPage, NextStoresEveryCombination) {
  for (int mask = 0; mask < 8; ++mask) {
    inst::InstallState state{};
    for (int i = 0; i < inst::kComponentBoxCount; ++i) state.ComponentSelected[i] = 1 - ((mask >> i) & 1);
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

TEST(ComponentPage, TheBuiltInProductsTexts) {
  inst::ComponentBox boxes[inst::kComponentBoxCount];
  inst::ComponentBoxesFor(inst::BuiltInProduct(), inst::InstallState{}, boxes);
  EXPECT_STREQ(boxes[0].label, "Library SDK and DLL(s) into SDK Folder");
  EXPECT_STREQ(boxes[1].label, "DLL(s) into Windows System Folder");
  EXPECT_EQ(boxes[2].label, nullptr);
  EXPECT_NE(std::strstr(inst::BuiltInProduct().componentsExplanation, "full path to the DLL(s).  The second option"),
            nullptr);
}

}  // namespace
