// The component page's rules: what its three boxes show when it opens and how
// their states become the component flags on Next. The page itself
// (components_win32.cpp) only moves these to and from its controls.
#pragma once

#include "core/install_state.h"
#include "format/product_form.h"

namespace inst {

constexpr int kComponentBoxCount = 3;  // boxes 107, 108, 109: the product's components in order
static_assert(kComponentBoxCount == kMaxProductComponents);

struct ComponentBox {
  bool checked;
  bool enabled;
  bool visible;
  const char* label;        // the component's; null for a hidden box
  const char* description;  // the component's; null: none
  bool showSize;            // the label is followed by the folder's size
  uint32_t size;            // FolderUnpackedSize of the component's folder
};

// The boxes as the page opens: one per component of the product, checked by
// its folder's flag, disabled (its check mark kept) while its folder has no
// proposal (the system folder when it is not known); the boxes after the
// last component hidden and clear.
void ComponentBoxesFor(const ProductDescription& product, const InstallState& state,
                       ComponentBox boxes[kComponentBoxCount]);

// The box's text: the label (placeholders filled), with showSize followed by
// its folder's size in the folder page's unit, "Label  (6.982 MiByte)". A new
// heap text.
char* ComponentBoxText(const ComponentBox& box);

// The text below the boxes while box has the focus: its description, or the
// page's explanation when it has none (an empty text when neither is given),
// placeholders filled. A new heap text.
char* ComponentExplanation(const ProductDescription& product, const ComponentBox& box);

// Next: each box's check becomes its component folder's flag. Any
// combination is accepted, none checked included; other flags stay.
void StoreComponentChoice(const ProductDescription& product, InstallState* state,
                          const ComponentBox boxes[kComponentBoxCount]);

}  // namespace inst
