#pragma once
// Whole data files of a course folder that several computers and several
// accounts share: read only when they are regular files of a sane size, and
// replaced crash-safely with the mode and group the folder's users need.
#include <QByteArray>
#include <QString>

#include <optional>

namespace larendo::platform {

// The largest data file read whole; a larger one is refused, never read.
inline constexpr qint64 kDataFileLimit = 64LL * 1024 * 1024;

struct FileRead {
    enum Status {
        Ok,
        Missing,    // nothing at the path
        Refused,    // not a regular file, or larger than the limit; reason says which
        Unreadable, // a regular file that could not be opened or read; reason is the system's
    } status = Missing;
    QByteArray bytes;
    QString reason;
};

// Reads a whole file, and never raises: the status tells how it went (the
// doors of textfile.h and inifile.h raise the texts their files' users know;
// a change under a lock reads through FileChange::read). Never opens a
// device, FIFO or folder, and never reads more than the limit. Others may
// replace or remove the file while it is read (on Windows too: the read
// shares removal).
FileRead readDataFile(const QString &fullPath);

// The Russian text for a file that is there but refused.
QString refusalMessage(const QString &fullPath, const QString &reason);

// A record file of the course read whole: none when it is missing; one that
// is refused or cannot be read raises, naming it as what ("файл ответов").
std::optional<QByteArray> readRecordFile(const QString &fullPath, const QString &what);

// Replaces a file crash-safely without a lock: a temporary beside it, then a
// rename, and its folder synced. The replacement keeps the group and the
// group's and others' bits of the file it replaces, and is readable and
// writable by its owner; a new file is readable and writable by its owner,
// and by the folder's group when the folder is writable by it. Where the
// folder is sticky and the file belongs to another account (a rename is
// refused there), the file is rewritten in place. A rename that another
// program's open file blocks (Windows) is tried again for
// LockTimings::replaceFor, then raises a Russian message naming that cause.
// On other failures gives false and the system's reason; the file is then as
// it was. A change of a shared file replaces it under its lock instead
// (FileChange::replace), which may write only the bytes that changed.
bool replaceFile(const QString &fullPath, const QByteArray &content, QString *reason = nullptr);

} // namespace larendo::platform
