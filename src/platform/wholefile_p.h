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
// Replaces the file whole through a temporary beside it. beforeWrite runs
// just before the rename or the rewrite; when it throws, the file is as it
// was. Without throughHandle, a rename that another program's open file
// blocks is tried again for LockTimings::replaceFor, then raises a Russian
// message naming that cause, and where the folder is sticky and refuses the
// rename the file is rewritten in place. With it (a change under a lock),
// such a rename is tried again for a moment only, and then, as in a sticky
// folder, throughHandle writes the file and its answer is given.
using ThroughHandle = std::function<Replaced(QString *reason)>;
Replaced replaceWhole(const QString &fullPath, const QByteArray &content, QString *reason,
                      const std::function<void()> &beforeWrite, const ThroughHandle &throughHandle = {});

// writeInPlace as the test's play (setWritePlay) has it.
InPlace writeOver(const QString &fullPath, qint64 offset, QByteArrayView bytes, qint64 size = -1,
                  const std::function<void()> &opened = {});

// The Russian text of a file that another program holds open and lets
// nobody change, naming the programs where the system tells them.
QString heldOpenMessage(const QString &fullPath);

} // namespace larendo::platform
