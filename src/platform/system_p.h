#pragma once
// What both systems' implementations share: the file layer's own business,
// not the rest of the program's.
#include "system.h"

namespace larendo::platform {

// Reads the open regular file fd, whose size was found within limit, into r
// (bytes, status Ok, TooLarge when it grew past the limit meanwhile, or
// Unreadable with the reason); closes fd.
void readOpenFile(int fd, qint64 limit, SharedRead &r);

// replaceThroughTemporary by QSaveFile: the Windows way, and the POSIX one
// for a path that is a symbolic link (the file it names is replaced).
Replacement replaceWithSaveFile(const QString &fullPath, const QByteArray &content,
                                const std::function<void()> &beforeRename);

} // namespace larendo::platform
