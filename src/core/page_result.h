// How a wizard page or step ends; the wizard loop acts on these values.
#pragma once

namespace inst {

enum PageResult : int {
  kPageBack = 102,
  kPageNext = 103,
  kPageCancelled = 124,  // the user confirmed "Terminate installation?"
};

}  // namespace inst
