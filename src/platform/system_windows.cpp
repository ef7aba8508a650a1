#include "system.h"

namespace larendo::platform {

// The browser's sandbox has no such rule on Windows.
bool runningAsRoot() { return false; }

} // namespace larendo::platform
