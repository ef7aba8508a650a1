#include "classwatch.h"

namespace larendo::session {

ClassWatch::~ClassWatch() = default;

} // namespace larendo::session
