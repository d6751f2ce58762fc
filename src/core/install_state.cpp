#include "core/install_state.h"

namespace inst {

InstallState g_install;

}  // namespace inst
