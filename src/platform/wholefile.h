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

// Reads a whole file. Never opens a device, FIFO or folder, and never reads
// more than the limit. Others may replace or remove the file while it is
// read (on Windows too: the read shares removal).
FileRead readDataFile(const QString &fullPath);

// The Russian text for a file that is there but refused.
QString refusalMessage(const QString &fullPath, const QString &reason);

// A record file of the course read whole: none when it is missing; one that
// is refused or cannot be read raises, naming it as what ("файл ответов").
std::optional<QByteArray> readRecordFile(const QString &fullPath, const QString &what);

// Replaces a file crash-safely (a temporary beside it, then a rename); where
// the change under a lock read the file and alters a few bytes of it within
// one block of 512, no line break among them, or adds lines at its end within
// that block, it writes just those bytes in place and syncs them (a disk
// writes such a block whole or not at all). The
// replacement keeps the group and the group's and others' bits of the file it
// replaces, and is readable and writable by its owner; a new file is readable
// and writable by its owner, and by the folder's group when the folder is
// writable by it. Where the folder is sticky and the file belongs to another account (a
// rename is refused there), the file is rewritten in place. A rename that
// another program's open file blocks (Windows) is tried again for
// LockTimings::replaceFor, then raises a Russian message naming that cause.
// On other failures gives false and the system's reason; the file is then as
// it was.
bool replaceFile(const QString &fullPath, const QByteArray &content, QString *reason = nullptr);

// Under a lock: whether the bytes [begin, end) of known, with the byte before
// and the one after (or the end of the file), still stand in the file at the
// same place, read from there alone. When they do, the change goes on with
// known as the file's content and may write it only in place: replaceFile has
// a change it cannot write so done again, reading the file whole.
bool knownStillStands(const QString &fullPath, const QByteArray &known, qsizetype begin, qsizetype end);

// For a change under a lock about to write fullPath: the first time, removes
// the copies a killed replacement left beside it (replaceFile does this itself).
void tidyBeforeFirstWrite(const QString &fullPath);

// Mode and group for a file about to be created in a folder, as replaceFile
// gives them; for writers that create files by other means (appending).
void adoptFolderMode(int fd, const QString &fullPath);

} // namespace larendo::platform
