// The driver step's page: the manual instructions, when there are any.
#include "core/page_result.h"
#include "pages/pages.h"
#include "steps/driver_step.h"
#include "text/text.h"

namespace inst {

int InstallDriverStep() {
  bool terminated = false;
  char* manual = InstallDriver(&terminated);
  if (!manual) return terminated ? kPageCancelled : kPageNext;
  int result = ShowMessagePage(kBackNextPage, manual);
  FreeAndClear(&manual);
  return result;
}

}  // namespace inst
