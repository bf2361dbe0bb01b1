#include "PlatformTestEnvironment.h"

namespace {

// Made while the binary loads, before the application object reads its
// paths: no test here may see the real home.
const bool privateHomeReady = (vntest::privateHome(), true);

}  // namespace
