/*
 * Builds the warning text for an installation folder that already exists.
 */
#include "pages/existing_folder.h"

#include "core/text_or_end.h"
#include "text/text.h"

namespace inst {

// The folder is spliced in as given, between fixed pieces, and the joined result is a new heap
// text the caller frees.
char* MakeExistingFolderText(const char* folder) {
  // The product's own wording, its spelling included.
  return JoinTexts({"The folder ", folder, " already exists!\n\n",
                    "Installing into a different folder is prudent - in the unlikely event of a media failure, the "
                    "previous functioning version remains intact.  After the new version has been installed into a "
                    "different folder and sucessfully used, the old version's folder can be deleted with the Windows "
                    "Explorer.\n\n",
                    "Click 'Next' to proceed with the installation, or 'Back' to select a different folder."});
}

}  // namespace inst
