/*
 * Holds the two file steps that both systems' implementations share, built on QFile and QSaveFile.
 * readOpenFile takes over an already opened descriptor, reads it whole and sorts the outcome into
 * SharedRead's statuses. replaceWithSaveFile writes content into a QSaveFile, stamps and flushes
 * it, and calls beforeRename before committing, so the target changes only at the commit.
 */
#include "system_p.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace larendo::platform {

void readOpenFile(int fd, qint64 limit, SharedRead &r)
{
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        r.status = SharedRead::Unreadable;
        r.reason = file.errorString();
        return;
    }
    r.bytes = file.readAll(); // a regular file of a size checked just now: its end is near
    if (file.error() != QFileDevice::NoError) {
        r.status = SharedRead::Unreadable;
        r.reason = file.errorString();
        r.bytes.clear();
        return;
    }
    // The size was checked before opening, but the file may have grown since. With limit 100 and
    // 120 bytes read, the status is TooLarge, stamp.size is 120 and no bytes are kept.
    r.status = r.bytes.size() > limit ? SharedRead::TooLarge : SharedRead::Ok;
    if (r.status == SharedRead::TooLarge) {
        r.stamp.size = r.bytes.size();
        r.bytes.clear();
    }
}

Replacement replaceWithSaveFile(const QString &fullPath, const QByteArray &content,
                                const std::function<void()> &beforeRename)
{
    QSaveFile file(fullPath);
    if (file.open(QIODevice::WriteOnly)) {
        adoptReplacedMode(file.handle(), fullPath);
        if (file.write(content) == content.size() && file.flush()) {
            file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
            beforeRename(); // a throw discards the temporary with the QSaveFile
            if (file.commit())
                return {Replacement::Done, {}};
        }
    }
    const QString reason = file.errorString().isEmpty() ? QStringLiteral("Unknown error") : file.errorString();
    // Only a failed commit rename reports RenameFailed. A failed open, write or flush reports
    // NotWritten.
    return {file.error() == QFileDevice::RenameError ? Replacement::RenameFailed : Replacement::NotWritten, reason};
}

} // namespace larendo::platform
