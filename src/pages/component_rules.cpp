#include "pages/component_rules.h"

namespace inst {

void ComponentBoxesFor(const ProductDescription& product, const InstallState& state,
                       ComponentBox boxes[kComponentBoxCount]) {
  for (int i = 0; i < kComponentBoxCount; ++i) {
    if (i >= product.componentCount) {
      boxes[i] = {false, true, false, nullptr};
      continue;
    }
    const ProductComponent& component = product.components[i];
    boxes[i] = {state.ComponentSelected[component.folder] != 0, state.DestFolders[component.folder][0] != '\0', true,
                component.label};
  }
}

void StoreComponentChoice(const ProductDescription& product, InstallState* state,
                          const ComponentBox boxes[kComponentBoxCount]) {
  for (int i = 0; i < kComponentBoxCount && i < product.componentCount; ++i) {
    state->ComponentSelected[product.components[i].folder] = boxes[i].checked ? 1 : 0;
  }
}

}  // namespace inst
