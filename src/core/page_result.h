// How a wizard page or step ends; the wizard loop acts on these values.
#pragma once

namespace inst {

enum PageResult : int {
  kPageNext = 103,
  kPageBack = 102,
  kPageCancelled = 124,  // the user confirmed "Terminate installation?"
  kPageYes = 6,          // Yes on an INSTALLYESNO page; its step turns it into another result
  kPageNo = 7,           // No on an INSTALLYESNO page; likewise
  kPageEndTerminated = 2,  // end with the bare "Installation terminated."
  kPageEndQuietly = 111,   // end without a message
  kPageNotShown = 0,       // the dialog call found no valid owner window
  kPageNotCreated = -1,    // the dialog call could not create the page
};

}  // namespace inst
