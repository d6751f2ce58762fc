// The notes page's text and its notes files.
#pragma once

namespace inst {

extern const char kNotesText[];

// Opens the notes files in sdkFolder with open: the two KESTO files whatever
// their state, then each LUMAT file only when it is an ordinary file.
void OpenNotesFiles(const char* sdkFolder, void (*open)(const char* path));

}  // namespace inst
