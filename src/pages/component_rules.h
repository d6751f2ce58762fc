// The component page's rules: what its three boxes show when it opens and how
// their states become the component flags on Next. The page itself
// (components_win32.cpp) only moves these to and from its controls.
#pragma once

#include "core/install_state.h"

namespace inst {

constexpr int kComponentBoxCount = 3;  // boxes 107, 108, 109: components 0, 1, 2

extern const char kComponentSdkText[];     // box 107, component 0 (the SDK folder)
extern const char kComponentSystemText[];  // box 108, component 1 (the DLL folder)
extern const char kComponentExplanation[];

struct ComponentBox {
  bool checked;
  bool enabled;
  bool visible;
};

// The boxes as the page opens: the flags of components 0 and 1 checked; the
// DLL folder's box disabled (its check mark kept) when no DLL folder is known;
// the third box hidden and clear.
void ComponentBoxesFor(const InstallState& state, ComponentBox boxes[kComponentBoxCount]);

// Next: each box's check becomes its flag (a hidden box gives 0). Any
// combination is accepted, none checked included.
void StoreComponentChoice(InstallState* state, const ComponentBox boxes[kComponentBoxCount]);

}  // namespace inst
