// The existing-folder warning: a message page with Back, Next and Cancel.
#include "pages/existing_folder.h"
#include "pages/pages.h"
#include "text/text.h"

namespace inst {

int RunExistingFolderPage(const char* folder) {
  char* text = MakeExistingFolderText(folder);
  int result = ShowMessagePage(kBackNextPage, text);
  FreeAndClear(&text);
  return result;
}

}  // namespace inst
