#include "pages/component_rules.h"

namespace inst {

const char kComponentSdkText[] = "Library SDK and DLL(s) into SDK Folder";
const char kComponentSystemText[] = "DLL(s) into Windows System Folder";
const char kComponentExplanation[] =
    "The first option installs the DLL(s) into the SDK folder; an application must specify the full path to "
    "the DLL(s).  The second option installs the DLL(s) into the Windows System directory, where they can be "
    "accessed by all applications using only the DLL(s) name.";

void ComponentBoxesFor(const InstallState& state, ComponentBox boxes[kComponentBoxCount]) {
  boxes[0] = {state.ComponentSelected[0] != 0, true, true};
  boxes[1] = {state.ComponentSelected[1] != 0, state.DestFolders[1][0] != '\0', true};
  boxes[2] = {false, true, false};
}

void StoreComponentChoice(InstallState* state, const ComponentBox boxes[kComponentBoxCount]) {
  for (int i = 0; i < kComponentBoxCount; ++i) {
    state->ComponentSelected[i] = boxes[i].visible && boxes[i].checked ? 1 : 0;
  }
}

}  // namespace inst
