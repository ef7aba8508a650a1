/*
 * Wraps platform failures in PlatformError and writes the Russian texts that tell a user why a
 * file could not be written or read. raise(ErrorKind) gives each sequential-access kind a short
 * fixed text. whyNotWritten finds the cause on disk, and writeFailureText and
 * notWrittenExplanation both use it. raiseWriteFailure throws that text with
 * ErrorKind::NotWritten.
 */
#include "error.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace larendo::platform {

const char *PlatformError::what() const noexcept
{
    // The UTF-8 copy is made on the first call and cached in the mutable member, so the returned
    // pointer lives as long as the error. An empty message is converted again on each call.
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
    case ErrorKind::NotWritten:
    case ErrorKind::HeldOpen:
    case ErrorKind::Other:
        break;
    }
    // Kinds with no short text of their own, NotWritten and HeldOpen included, fall through to
    // here and are raised as IoError, so the raised kind can differ from the one passed.
    throw PlatformError(QStringLiteral("I/O error"), ErrorKind::IoError);
}

bool onReadOnlyDisk(const QString &path)
{
    const QStorageInfo disk(path);
    // An invalid QStorageInfo, for instance for a path that does not exist, counts as not
    // read-only.
    return disk.isValid() && disk.isReadOnly();
}

QString readOnlyDiskText(const QString &folder)
{
    return QStringLiteral("папка \"%1\" лежит на диске, подключённом только для чтения. Попросите администратора "
                          "подключить его с правом записи")
        .arg(QDir::toNativeSeparators(folder));
}

namespace {

// What stands in the way of writing the file, and what to do, in Russian.
QString whyNotWritten(const QString &fullPath)
{
    const QFileInfo file(fullPath);
    const QString folder = QDir::toNativeSeparators(file.absolutePath());
    const QFileInfo folderInfo(file.absolutePath());
    QString why;
    // The order matters. A missing folder is checked first. A read-only mount comes before rights,
    // because no right mends it. Then rights, then free space under 1 MiB (1024 * 1024 bytes), and
    // otherwise the generic "unavailable" text.
    if (!folderInfo.isDir()) {
        why = QStringLiteral("папки \"%1\" нет. Проверьте путь к файлу в настройках").arg(folder);
    } else if (onReadOnlyDisk(folderInfo.absoluteFilePath())) {
        why = readOnlyDiskText(folder);
    } else if (!folderInfo.isWritable() || (file.exists() && !file.isWritable())) {
        why = QStringLiteral("нет права записи в папку \"%1\". Попросите администратора дать право записи в эту папку")
                  .arg(folder);
    } else if (const QStorageInfo disk(folderInfo.absoluteFilePath());
               disk.isValid() && disk.bytesAvailable() < 1024 * 1024) {
        why = QStringLiteral("на диске, где лежит папка \"%1\", нет места. Попросите администратора освободить место")
                  .arg(folder);
    } else {
        why = QStringLiteral("папка \"%1\" недоступна. Проверьте, доступна ли папка курса, и повторите попытку")
                  .arg(folder);
    }
    return why;
}

} // namespace

QString writeFailureText(const QString &fullPath)
{
    return QStringLiteral("Unable to write to %1. Файл не записан: %2").arg(fullPath, whyNotWritten(fullPath));
}

QString notWrittenExplanation(const QString &fullPath)
{
    return QStringLiteral("Файл не записан: %1").arg(whyNotWritten(fullPath));
}

QString notReadExplanation(const QString &fullPath)
{
    const QFileInfo file(fullPath);
    const QFileInfo folder(file.absolutePath());
    // Causes are checked in order: the folder is missing, the file is missing, the file cannot be
    // read, and otherwise the generic text.
    if (!folder.isDir())
        return QStringLiteral("Файл не прочитан: папки \"%1\" нет. Проверьте путь к файлу в настройках")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    if (!file.exists())
        return QStringLiteral("Файл не прочитан: его нет. Журнал тестов появляется после первого пройденного теста; "
                              "другой файл проверьте по пути");
    if (!file.isReadable())
        return QStringLiteral("Файл не прочитан: нет права чтения. Попросите администратора дать право чтения этого "
                              "файла");
    return QStringLiteral("Файл не прочитан: он недоступен. Проверьте, доступна ли папка курса, и повторите попытку");
}

void raiseWriteFailure(const QString &fullPath)
{
    throw PlatformError(writeFailureText(fullPath), ErrorKind::NotWritten);
}

} // namespace larendo::platform
