#include "system.h"
#include "system_p.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

namespace larendo::platform {

bool runningAsRoot() { return geteuid() == 0; }

bool processRunning(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

#ifdef Q_OS_LINUX
// In clock ticks since the boot.
QByteArray processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')'); // the program name may hold blanks
    const QList<QByteArray> fields = line.mid(name + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray(); // field 22 of the whole line
}
#else
QByteArray processStart(qint64) { return {}; }
#endif

QByteArray bootId() { return QSysInfo::bootUniqueId(); }

// One process table per boot here.
QByteArray processTableId() { return bootId(); }

bool removeSharedFile(const QString &path) { return QFile::remove(path) || !QFile::exists(path); }

namespace {

QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

FileStamp::Kind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileStamp::File;
    if (S_ISDIR(mode))
        return FileStamp::Folder;
    if (S_ISLNK(mode))
        return FileStamp::Link;
    return FileStamp::Other;
}

FileStamp stampOf(const struct stat &st)
{
    return {kindOf(st.st_mode), static_cast<qint64>(st.st_dev), static_cast<qint64>(st.st_ino),
            static_cast<qint64>(st.st_size), static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// The process's umask, read once without changing it where the system tells
// it (umask() sets one, and a file another thread made meanwhile would get
// that); the program never sets one of its own.
mode_t processUmask()
{
    static const mode_t mask = [] {
#ifdef Q_OS_LINUX
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                bool ok = false;
                const uint m = line.startsWith("Umask:") ? line.mid(6).trimmed().toUInt(&ok, 8) : 0;
                if (ok)
                    return static_cast<mode_t>(m);
            }
        }
#endif
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

// Writes all of bytes at offset, tried again when interrupted; false on an error.
bool writeAllAt(int fd, QByteArrayView bytes, qint64 offset)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Sets the file's time to now, in whole milliseconds, through the handle that
// wrote it: a file server (Samba) would otherwise stamp it again when that
// handle closes, and the next holder would take it for one changed under it.
void stampNow(int fd)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(now / 1000), static_cast<long>(now % 1000) * 1000000}};
    (void)::futimens(fd, times);
}

// Six letters or digits, as a temporary copy's name ends (mkstemp's way,
// which asks for a mode of 0600 that the copy would then need changing from).
QByteArray temporarySuffix()
{
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char &c : suffix)
        c = kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
    return suffix;
}

// Whoever writes a file owns it afterwards (a rename makes the writer its
// owner), so the owner must always be able to write it again: a read-only
// owner bit would otherwise lock the writer out of a file its group may write.
constexpr mode_t kOwnerReadWrite = S_IRUSR | S_IWUSR;

} // namespace

FileStamp freshStamp(const QString &path)
{
#if defined(Q_OS_LINUX) && defined(STATX_BASIC_STATS)
    // A network file system answers from its attribute cache for seconds
    // (NFS: up to a minute); forced, it asks the server.
    struct statx sx {};
    if (::statx(AT_FDCWD, nativePath(path).constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC,
                STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME, &sx)
        != 0)
        return {};
    return {kindOf(sx.stx_mode), static_cast<qint64>(makedev(sx.stx_dev_major, sx.stx_dev_minor)),
            static_cast<qint64>(sx.stx_ino), static_cast<qint64>(sx.stx_size),
            static_cast<qint64>(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec};
#else
    return cachedStamp(path);
#endif
}

FileStamp cachedStamp(const QString &path)
{
    struct stat st {};
    return ::lstat(nativePath(path).constData(), &st) == 0 ? stampOf(st) : FileStamp{};
}

QList<FolderEntry> listFolder(const QString &folder, const QString &prefix)
{
    QList<FolderEntry> entries;
    DIR *dir = ::opendir(nativePath(folder).constData());
    if (!dir)
        return entries;
    const QByteArray start = nativePath(prefix);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(start))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // removed since the listing
        FileStamp stamp = stampOf(st);
        stamp.device = stamp.inode = 0;
        entries.append({QFile::decodeName(name), stamp});
    }
    ::closedir(dir);
    return entries;
}

bool setModifiedTime(const QString &path, qint64 msecsSinceEpoch)
{
    const struct timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(msecsSinceEpoch / 1000), static_cast<long>(msecsSinceEpoch % 1000) * 1000000}};
    return ::utimensat(AT_FDCWD, nativePath(path).constData(), times, 0) == 0;
}

namespace {

// One read, at offset or (when it is negative) where the file stands, tried
// again when interrupted. On an error: -1, r says why, and fd is closed.
ssize_t readChunk(int fd, char *into, qsizetype size, qint64 offset, SharedRead &r)
{
    for (;;) {
        const ssize_t n = offset < 0 ? ::read(fd, into, static_cast<size_t>(size))
                                     : ::pread(fd, into, static_cast<size_t>(size), static_cast<off_t>(offset));
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            r.status = SharedRead::Unreadable;
            r.reason = qt_error_string(errno);
            ::close(fd);
            return -1;
        }
    }
}

} // namespace

SharedRead readSharedFile(const QString &path, qint64 limit)
{
    SharedRead r;
    const QByteArray name = nativePath(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            r.status = SharedRead::Unreadable;
            r.reason = qt_error_string(errno);
        }
        return r;
    }
    if (!S_ISREG(st.st_mode)) { // never opened: a device or FIFO may block or act on an open
        r.status = SharedRead::NotRegular;
        return r;
    }
    if (st.st_size > limit) {
        r.status = SharedRead::TooLarge;
        r.stamp.size = st.st_size;
        return r;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        r.status = errno == ENOENT ? SharedRead::Missing : SharedRead::Unreadable;
        r.reason = qt_error_string(errno);
        return r;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { // swapped for something else since
        ::close(fd);
        r.status = SharedRead::NotRegular;
        return r;
    }
    r.stamp = stampOf(st);
    // Read as the size says, and on to the end should it have grown: plain
    // reads, as a share answers each call with a round trip.
    QByteArray bytes(static_cast<qsizetype>(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(std::min<qsizetype>(done * 2 + 4096, limit + 1));
        const ssize_t n = readChunk(fd, bytes.data() + done, bytes.size() - done, -1, r);
        if (n < 0)
            return r;
        done += n;
        if (n == 0 || done > limit)
            break;
    }
    ::close(fd);
    bytes.truncate(done);
    if (done > limit) {
        r.status = SharedRead::TooLarge;
        r.stamp.size = done;
        return r;
    }
    r.status = SharedRead::Ok;
    r.bytes = std::move(bytes);
    return r;
}

void adoptNewFileMode(int fd, const QString &fullPath)
{
    struct stat dir {};
    if (::stat(nativePath(QFileInfo(fullPath).absolutePath()).constData(), &dir) != 0)
        return;
    mode_t mode = (0666 & ~processUmask()) | kOwnerReadWrite;
    if (dir.st_mode & S_IWGRP)
        mode |= S_IRGRP | S_IWGRP;
    if (::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) != 0) {
        // not a member of the folder's group: the file keeps the writer's
    }
    (void)::fchmod(fd, mode);
}

bool syncWritten(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; } // EINVAL: a file system that cannot sync

void adoptReplacedMode(int fd, const QString &fullPath)
{
    struct stat st {};
    if (::stat(nativePath(fullPath).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // not a member of the file's group: the replacement keeps the writer's
        }
        (void)::fchmod(fd, (st.st_mode & 07777) | kOwnerReadWrite);
        return;
    }
    adoptNewFileMode(fd, fullPath);
}

// Eight calls where QSaveFile makes some twenty (it asks for the file's
// permissions one access() at a time, looks for links, tries O_TMPFILE).
Replacement replaceThroughTemporary(const QString &fullPath, const QByteArray &content,
                                    const std::function<void()> &beforeRename)
{
    const QByteArray target = nativePath(fullPath);
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return replaceWithSaveFile(fullPath, content, beforeRename);
    // The replacement is made with the mode of the file it replaces where the
    // umask leaves that whole: a call fewer, and on a share each is a round trip.
    const mode_t mode = S_ISREG(st.st_mode) ? (st.st_mode & 07777) | kOwnerReadWrite : kOwnerReadWrite;
    QByteArray temp;
    struct Temporary {
        QByteArray &name;
        int fd;
        bool renamed = false;
        ~Temporary()
        {
            if (fd >= 0)
                ::close(fd);
            if (!renamed && !name.isEmpty())
                ::unlink(name.constData());
        }
    } t{temp, -1};
    for (int attempt = 0; t.fd < 0 && attempt < 100; ++attempt) {
        temp = target + '.' + temporarySuffix(); // the name removeLeftCopies knows
        t.fd = ::open(temp.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (t.fd < 0 && errno != EEXIST)
            break;
    }
    if (t.fd < 0) {
        const int error = errno;
        temp.clear(); // not ours to remove
        return {Replacement::NotWritten, qt_error_string(error)};
    }
    const auto failed = [](Replacement::Status status) { return Replacement{status, qt_error_string(errno)}; };
    if (S_ISREG(st.st_mode)) {
        if (st.st_gid != ::getegid() && ::fchown(t.fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // not a member of the file's group: the replacement keeps the writer's
        }
        if ((mode & 0777 & ~processUmask()) != mode)
            (void)::fchmod(t.fd, mode);
    } else {
        adoptNewFileMode(t.fd, fullPath);
    }
    if (!writeAllAt(t.fd, content, 0))
        return failed(Replacement::NotWritten);
    stampNow(t.fd);
    if (::fdatasync(t.fd) != 0 && errno != EINVAL) // EINVAL: a file system that cannot sync
        return failed(Replacement::NotWritten);
    const int fd = std::exchange(t.fd, -1);
    if (::close(fd) != 0) // a share may report a failed write only now
        return failed(Replacement::NotWritten);
    beforeRename();
    if (::rename(temp.constData(), target.constData()) != 0)
        return failed(Replacement::RenameFailed);
    t.renamed = true;
    return {Replacement::Done, {}};
}

SharedRead readSharedRange(const QString &path, qint64 offset, qint64 length)
{
    SharedRead r;
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        r.status = errno == ENOENT ? SharedRead::Missing : SharedRead::Unreadable;
        r.reason = qt_error_string(errno);
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.status = SharedRead::NotRegular;
        return r;
    }
    r.stamp = stampOf(st);
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = readChunk(fd, bytes.data() + done, bytes.size() - done, offset + done, r);
        if (n < 0)
            return r;
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    bytes.truncate(done);
    r.status = SharedRead::Ok;
    r.bytes = std::move(bytes);
    return r;
}

InPlace writeInPlace(const QString &fullPath, qint64 offset, QByteArrayView bytes, qint64 size,
                     const std::function<void()> &opened)
{
    const int fd = ::open(nativePath(fullPath).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) // a share's client answers a Windows program's refusal to share writing so
        return errno == EBUSY || errno == ETXTBSY ? InPlace::HeldOpen : InPlace::NotOpened;
    if (opened) {
        try {
            opened();
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    bool written = writeAllAt(fd, bytes, offset) && (size < 0 || ::ftruncate(fd, static_cast<off_t>(size)) == 0);
    if (written) {
        stampNow(fd);
        written = ::fdatasync(fd) == 0 || errno == EINVAL;
    }
    const bool closed = ::close(fd) == 0; // a share may report a failed write only at the close
    return closed && written ? InPlace::Written : InPlace::Failed;
}

bool renameRefusedInStickyFolder(const QString &fullPath)
{
    struct stat st {
    }, dir{};
    return ::stat(nativePath(fullPath).constData(), &st) == 0
           && ::stat(nativePath(QFileInfo(fullPath).absolutePath()).constData(), &dir) == 0 && (dir.st_mode & S_ISVTX)
           && st.st_uid != ::geteuid();
}

// A rename is durable only once its folder is: without this a power cut may
// bring back the file a reported save replaced.
void syncFolderOf(const QString &fullPath)
{
    const int fd =
        ::open(nativePath(QFileInfo(fullPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd); // some shares refuse it for folders: the server then decides
        ::close(fd);
    }
}

bool heldOpenElsewhere(const QString &) { return false; }

QStringList programsHoldingOpen(const QString &) { return {}; }

bool openFilesBlockRenames(const QString &path)
{
#ifdef Q_OS_LINUX
    constexpr unsigned long kCifs = 0xFF534D42, kSmb2 = 0xFE534D42;
    struct statfs fs {};
    if (::statfs(nativePath(QFileInfo(path).absolutePath()).constData(), &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == kCifs || type == kSmb2;
#else
    Q_UNUSED(path);
    return false;
#endif
}

// xdg-open says itself when nothing opens a type.
bool hasProgramToOpen(const QString &) { return true; }

struct HiddenTyping::Saved {
    termios mode;
};

HiddenTyping::HiddenTyping()
{
    termios mode{};
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &mode) != 0)
        return;
    saved_ = std::make_unique<Saved>(Saved{mode});
    termios quiet = mode;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
}

HiddenTyping::~HiddenTyping()
{
    if (saved_)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_->mode);
}

QString readTypedLine()
{
    std::string line;
    std::getline(std::cin, line);
    return QString::fromLocal8Bit(line).remove(u'\r');
}

void switchConsoleToUtf8() {}

} // namespace larendo::platform
