// The warning that the installation folder exists already.
#pragma once

namespace inst {

// The warning for folder as a new heap text.
char* MakeExistingFolderText(const char* folder);

}  // namespace inst
