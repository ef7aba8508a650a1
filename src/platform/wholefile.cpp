#include "wholefile.h"

#include "error.h"
#include "filelock.h"
#include "system.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <chrono>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace larendo::platform {

namespace {

QString notRegularReason() { return QStringLiteral("это не обычный файл, а устройство, канал или папка"); }

QString tooLargeReason(qint64 size)
{
    return QStringLiteral("его размер %1 МБ больше допустимых %2 МБ")
        .arg(size / (1024 * 1024))
        .arg(kDataFileLimit / (1024 * 1024));
}

#ifdef Q_OS_UNIX
mode_t processUmask()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

// Whoever writes a file owns it afterwards (a rename makes the writer its
// owner), so the owner must always be able to write it again: a read-only
// owner bit would otherwise lock the writer out of a file its group may write.
constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;

// Gives the file at fd the group's rights of its folder, for a new file: the
// folder's group may then change it too. Failures are left alone (the file
// keeps what it got).
void adoptFolderGroup(int fd, const QString &fullPath)
{
    struct stat dir {};
    if (::stat(QFile::encodeName(QFileInfo(fullPath).absolutePath()).constData(), &dir) != 0)
        return;
    mode_t mode = (0666 & ~processUmask()) | kOwnerReadWrite;
    if (dir.st_mode & S_IWGRP)
        mode |= S_IRGRP | S_IWGRP;
    if (::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0) {
        // not a member of the folder's group: the file keeps the writer's
    }
    (void)::fchmod(fd, mode);
}

// A replacement keeps the group's and others' bits and the group of the file
// it replaces; its owner, the writer, can read and write it.
void adoptModeAndGroup(int fd, const QString &fullPath)
{
    struct stat st {};
    if (::stat(QFile::encodeName(fullPath).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // not a member of the file's group: the replacement keeps the writer's
        }
        (void)::fchmod(fd, (st.st_mode & 07777) | kOwnerReadWrite);
        return;
    }
    adoptFolderGroup(fd, fullPath);
}

// A sticky folder refuses to let us rename over a file of another account.
bool renameRefusedHere(const QString &fullPath)
{
    struct stat st {
    }, dir{};
    return ::stat(QFile::encodeName(fullPath).constData(), &st) == 0
           && ::stat(QFile::encodeName(QFileInfo(fullPath).absolutePath()).constData(), &dir) == 0
           && (dir.st_mode & S_ISVTX) && st.st_uid != ::geteuid();
}
#else
void adoptFolderGroup(int, const QString &) {}
void adoptModeAndGroup(int, const QString &) {}
bool renameRefusedHere(const QString &) { return false; }
#endif

// A rename is durable only once its folder is: without this a power cut may
// bring back the file a reported save replaced.
void syncFolder(const QString &fullPath)
{
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(QFileInfo(fullPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd); // some shares refuse it for folders: the server then decides
        ::close(fd);
    }
#else
    Q_UNUSED(fullPath);
#endif
}

// The temporary copies a replacement killed before its rename left beside
// the file ("<name>.XXXXXX"): full copies of the data, passwords included.
// Called under the file's lock, so none of them is being written any more.
void removeLeftCopies(const QString &fullPath)
{
    const QFileInfo target(fullPath);
    const QString prefix = target.fileName() + u'.';
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-lockTimings().staleAfter.count());
    const QFileInfoList entries =
        QDir(target.absolutePath())
            .entryInfoList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString suffix = entry.fileName().mid(prefix.size());
        const bool copyName = std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        });
        if (copyName && !entry.isSymLink() && entry.lastModified() < before)
            QFile::remove(entry.filePath());
    }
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

FileRead readDataFile(const QString &fullPath)
{
    FileRead r;
    const SharedRead read = readSharedFile(fullPath, kDataFileLimit);
    switch (read.status) {
    case SharedRead::Ok:
        noteFileRead(fullPath, read.stamp);
        r.status = FileRead::Ok;
        r.bytes = read.bytes;
        break;
    case SharedRead::Missing:
        noteFileRead(fullPath, FileStamp{});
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

QString refusalMessage(const QString &fullPath, const QString &reason)
{
    return QStringLiteral("Файл \"%1\" не может быть прочитан: %2").arg(fullPath, reason);
}

bool replaceFile(const QString &fullPath, const QByteArray &content, QString *reason)
{
    if (beginFileChange(fullPath))
        removeLeftCopies(fullPath);
    const auto giveUp = std::chrono::steady_clock::now() + lockTimings().replaceFor;
    for (;;) {
        QSaveFile file(fullPath);
        if (file.open(QIODevice::WriteOnly)) {
            adoptModeAndGroup(file.handle(), fullPath);
            if (file.write(content) == content.size()) {
                confirmLockHeld(fullPath); // a robbed holder stops here; its copy is discarded
                if (file.commit()) {
                    syncFolder(fullPath);
                    noteFileWritten(fullPath);
                    return true;
                }
            }
        }
        if (reason)
            *reason = file.errorString().isEmpty() ? QStringLiteral("Unknown error") : file.errorString();
        // Windows refuses the rename while another program reads the file
        // without sharing its removal: an older version of this program, an
        // antivirus, a backup. They let go within moments, as a rule.
        if (file.error() == QFileDevice::RenameError && heldOpenUnshared(fullPath)) {
            if (std::chrono::steady_clock::now() < giveUp) {
                QThread::msleep(20);
                continue;
            }
            raise(QStringLiteral("Файл \"%1\" не изменен: другая программа держит его открытым и не дает заменить "
                                 "(другая версия этой программы, антивирус, резервное копирование). Повторите "
                                 "действие; если сообщение повторяется, проверьте, какая программа открывает файл")
                      .arg(fullPath));
        }
        break;
    }
    if (!renameRefusedHere(fullPath))
        return false;
    confirmLockHeld(fullPath);
    const bool rewritten = rewriteInPlace(fullPath, content, reason);
    noteFileWritten(fullPath);
    return rewritten;
}

void adoptFolderMode(int fd, const QString &fullPath) { adoptFolderGroup(fd, fullPath); }

} // namespace larendo::platform
