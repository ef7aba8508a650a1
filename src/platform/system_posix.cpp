#include "system.h"

#include <unistd.h>

namespace larendo::platform {

bool runningAsRoot() { return geteuid() == 0; }

} // namespace larendo::platform
