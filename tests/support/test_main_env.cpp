// Every test starts on the POSIX backend with a fresh install state, so a test
// that forgets to install a fake still touches only real temp files.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "core/install_state.h"

namespace {

class PlatformEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { inst::SetPlatform(inst::PosixPlatform()); }
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new PlatformEnvironment);

}  // namespace
