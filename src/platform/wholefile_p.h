#pragma once
// What replaceFile and a change under a lock (FileChange) share: the file
// layer's own business, not the rest of the program's.
#include "system.h"
#include "wholefile.h"

#include <functional>

namespace larendo::platform {

// A whole read as readDataFile gives it.
FileRead fileReadOf(const SharedRead &read);

enum class Replaced {
    Renamed,   // a temporary renamed over the file: durable once its folder is synced
    Rewritten, // in place, in a sticky folder that refuses the rename
    Failed,    // the reason says why
};
// Replaces the file whole through a temporary beside it. A rename that
// another program's open file blocks is tried again for
// LockTimings::replaceFor, then raises a Russian message naming that cause;
// where the folder is sticky and refuses the rename, the file is rewritten in
// place. beforeWrite runs just before the rename or the rewrite; when it
// throws, the file is as it was.
Replaced replaceWhole(const QString &fullPath, const QByteArray &content, QString *reason,
                      const std::function<void()> &beforeWrite);

} // namespace larendo::platform
