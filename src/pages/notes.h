// The notes page's text and its notes files.
#pragma once

#include "platform/platform.h"

namespace inst {

// The product's notes text with its placeholders filled; a new heap text.
char* MakeNotesText();

// Opens the product's notes files in installFolder with the shell, over
// owner, in their order: each whatever its state, or only when it is an
// ordinary file where the product says so. The shell's failures are not
// looked at.
void OpenNotesFiles(const char* installFolder, WindowHandle owner);

}  // namespace inst
