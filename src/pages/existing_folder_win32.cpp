// The existing-folder warning: a message page with Back, Next and Cancel.
#include "pages/existing_folder.h"
#include "pages/pages.h"
#include "text/text.h"

namespace inst {

int RunExistingFolderPage(const char* folder) {
  char* text = MakeExistingFolderText(folder);
  int result = ShowMessagePage("INSTALLBACKNEXT", text);
  FreeAndClear(&text);
  return result;
}

}  // namespace inst
