#include "wholefile.h"
#include "wholefile_p.h"

#include "error.h"
#include "filelock.h"

#include <QFile>
#include <QThread>

#include <chrono>
#include <optional>

namespace larendo::platform {

namespace {

QString notRegularReason() { return QStringLiteral("это не обычный файл, а устройство, канал или папка"); }

QString tooLargeReason(qint64 size)
{
    return QStringLiteral("его размер %1 МБ больше допустимых %2 МБ")
        .arg(size / (1024 * 1024))
        .arg(kDataFileLimit / (1024 * 1024));
}

bool rewriteInPlace(const QString &fullPath, const QByteArray &content, QString *reason)
{
    QFile file(fullPath);
    if (file.open(QIODevice::ReadWrite) && file.write(content) == content.size() && file.resize(content.size())
        && file.flush())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

} // namespace

FileRead fileReadOf(const SharedRead &read)
{
    FileRead r;
    switch (read.status) {
    case SharedRead::Ok:
        r.status = FileRead::Ok;
        r.bytes = read.bytes;
        break;
    case SharedRead::Missing:
        break;
    case SharedRead::NotRegular:
        r.status = FileRead::Refused;
        r.reason = notRegularReason();
        break;
    case SharedRead::TooLarge:
        r.status = FileRead::Refused;
        r.reason = tooLargeReason(read.stamp.size);
        break;
    case SharedRead::Unreadable:
        r.status = FileRead::Unreadable;
        r.reason = read.reason;
        break;
    }
    return r;
}

FileRead readDataFile(const QString &fullPath) { return fileReadOf(readSharedFile(fullPath, kDataFileLimit)); }

QString refusalMessage(const QString &fullPath, const QString &reason)
{
    return QStringLiteral("Файл \"%1\" не может быть прочитан: %2").arg(fullPath, reason);
}

std::optional<QByteArray> readRecordFile(const QString &fullPath, const QString &what)
{
    FileRead read = readDataFile(fullPath);
    switch (read.status) {
    case FileRead::Missing:
        return std::nullopt;
    case FileRead::Refused:
        raise(refusalMessage(fullPath, read.reason));
    case FileRead::Unreadable:
        raise(QStringLiteral("Не удалось прочитать %1 \"%2\": %3").arg(what, fullPath, read.reason));
    case FileRead::Ok:
        break;
    }
    return std::move(read.bytes);
}

Replaced replaceWhole(const QString &fullPath, const QByteArray &content, QString *reason,
                      const std::function<void()> &beforeWrite)
{
    const auto giveUp = std::chrono::steady_clock::now() + lockTimings().replaceFor;
    for (;;) {
        const Replacement r = replaceThroughTemporary(fullPath, content, beforeWrite);
        if (r.status == Replacement::Done)
            return Replaced::Renamed;
        if (reason)
            *reason = r.reason;
        // Windows and SMB servers refuse the rename while another program has
        // the file open: a reader of this program for a moment; an older
        // version of it, an antivirus or a backup that does not share the
        // file's removal for longer. They let go within moments, as a rule.
        if (r.status == Replacement::RenameFailed && openFilesBlockRenames(fullPath)) {
            if (std::chrono::steady_clock::now() < giveUp) {
                QThread::msleep(20);
                continue;
            }
            if (heldOpenElsewhere(fullPath))
                raise(QStringLiteral("Файл \"%1\" не изменен: другая программа держит его открытым и не дает "
                                     "заменить (другая версия этой программы, антивирус, резервное копирование). "
                                     "Повторите действие; если сообщение повторяется, проверьте, какая программа "
                                     "открывает файл")
                          .arg(fullPath));
        }
        break;
    }
    if (!renameRefusedInStickyFolder(fullPath))
        return Replaced::Failed;
    beforeWrite();
    return rewriteInPlace(fullPath, content, reason) ? Replaced::Rewritten : Replaced::Failed;
}

bool replaceFile(const QString &fullPath, const QByteArray &content, QString *reason)
{
    const Replaced replaced = replaceWhole(fullPath, content, reason, [] {});
    if (replaced == Replaced::Renamed)
        syncFolderOf(fullPath);
    return replaced != Replaced::Failed;
}

} // namespace larendo::platform
