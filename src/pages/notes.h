// The notes page's text and its notes files.
#pragma once

#include "platform/platform.h"

namespace inst {

extern const char kNotesText[];

// Opens the notes files in sdkFolder with the shell, over owner: the two KESTO
// files whatever their state, then each LUMAT file only when it is an
// ordinary file. The shell's failures are not looked at.
void OpenNotesFiles(const char* sdkFolder, WindowHandle owner);

}  // namespace inst
