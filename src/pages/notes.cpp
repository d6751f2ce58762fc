/*
 * Builds the notes page's text from the product's notes text, with placeholders filled. It also
 * opens each of the product's notes files from the install folder through the shell.
 */
#include "pages/notes.h"

#include "core/product.h"
#include "core/text_or_end.h"
#include "text/text.h"
#include "winsvc/paths.h"
#include "winsvc/shell.h"

namespace inst {

char* MakeNotesText() {
  const char* text = Product().notesText;
  return ExpandProductText(text ? text : "");
}

void OpenNotesFiles(const char* installFolder, WindowHandle owner) {
  const ProductDescription& product = Product();
  for (int i = 0; i < product.notesFileCount; ++i) {
    const ProductNotesFile& file = product.notesFiles[i];
    char* path = JoinTexts({installFolder, "\\", file.name});
    // A file flagged kNotesOnlyWhenPresent opens only when the joined path is a plain file. Every
    // other file is handed to the shell regardless.
    if (!(file.flags & kNotesOnlyWhenPresent) || IsPlainFile(path)) OpenWithShell(owner, path);
    FreeAndClear(&path);
  }
}

}  // namespace inst
