#include "error.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace larendo::platform {

const char *PlatformError::what() const noexcept
{
    if (utf8_.isEmpty())
        utf8_ = message_.toUtf8();
    return utf8_.constData();
}

void raise(const QString &message) { throw PlatformError(message); }

void raise(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::PathNotFound:
        throw PlatformError(QStringLiteral("Path not found"), kind);
    case ErrorKind::FileNotFound:
        throw PlatformError(QStringLiteral("File not found"), kind);
    case ErrorKind::AccessDenied:
        throw PlatformError(QStringLiteral("Access denied"), kind);
    case ErrorKind::IoError:
    case ErrorKind::Other:
        break;
    }
    throw PlatformError(QStringLiteral("I/O error"), ErrorKind::IoError);
}

QString writeFailureText(const QString &fullPath)
{
    const QFileInfo file(fullPath);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    const QFileInfo folderInfo(file.absolutePath());
    QString why;
    if (!folderInfo.isDir()) {
        why = QStringLiteral("папки \"%1\" нет. Проверьте путь к файлу в настройках").arg(folder);
    } else if (!folderInfo.isWritable() || (file.exists() && !file.isWritable())) {
        why = QStringLiteral("нет права записи в папку \"%1\". Попросите администратора дать право записи в эту папку")
                  .arg(folder);
    } else if (const QStorageInfo disk(folderInfo.absoluteFilePath()); disk.isValid() && disk.bytesAvailable() < 1024 * 1024) {
        why = QStringLiteral("на диске, где лежит папка \"%1\", нет места. Попросите администратора освободить место")
                  .arg(folder);
    } else {
        why = QStringLiteral("папка \"%1\" недоступна. Проверьте, доступна ли папка курса, и повторите попытку")
                  .arg(folder);
    }
    return QStringLiteral("Unable to write to %1. Файл не записан: %2").arg(fullPath, why);
}

void raiseWriteFailure(const QString &fullPath) { raise(writeFailureText(fullPath)); }

} // namespace larendo::platform
