/*
 * Translates between the product's component list and the page's three boxes. ComponentBoxesFor
 * builds the box states from InstallState, the page changes only checked, and StoreComponentChoice
 * writes the checks back, one per component folder. The text helpers return new heap texts that
 * the caller frees.
 */
#include "pages/component_rules.h"

#include "core/product.h"
#include "core/text_or_end.h"
#include "text/text.h"

namespace inst {

void ComponentBoxesFor(const ProductDescription& product, const InstallState& state,
                       ComponentBox boxes[kComponentBoxCount]) {
  for (int i = 0; i < kComponentBoxCount; ++i) {
    if (i >= product.componentCount) {
      // Boxes past the component count are hidden and unchecked and have no text, so ShowBoxes
      // leaves their labels alone.
      boxes[i] = {false, true, false, nullptr, nullptr, false, 0};
      continue;
    }
    const ProductComponent& component = product.components[i];
    boxes[i] = {state.ComponentSelected[component.folder] != 0, state.DestFolders[component.folder][0] != '\0', true,
                component.label, component.description, (component.flags & kComponentShowSize) != 0,
                state.Header.FolderUnpackedSize[component.folder]};
  }
}

char* ComponentBoxText(const ComponentBox& box) {
  char* label = ExpandProductText(box.label ? box.label : "");
  if (!box.showSize) return label;
  // The size is in bytes: 7321000 / 1048576 gives "6.982 MiByte".
  char* text = FormatText(128, "%s  (%.3f MiByte)", label, box.size / 1048576.0);
  FreeAndClear(&label);
  return text;
}

char* ComponentExplanation(const ProductDescription& product, const ComponentBox& box) {
  const char* text = box.description ? box.description : product.componentsExplanation;
  return ExpandProductText(text ? text : "");
}

void StoreComponentChoice(const ProductDescription& product, InstallState* state,
                          const ComponentBox boxes[kComponentBoxCount]) {
  // Only boxes backed by a component are stored, so the flags of folders that belong to no
  // component stay as they were.
  for (int i = 0; i < kComponentBoxCount && i < product.componentCount; ++i) {
    state->ComponentSelected[product.components[i].folder] = boxes[i].checked ? 1 : 0;
  }
}

}  // namespace inst
