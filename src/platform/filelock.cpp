#include "filelock.h"

#include "error.h"
#include "system.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSysInfo>

#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// Why not QLockFile alone: measured in computer classes, it
//  - judges "same computer" by the machine id, which cloned disk images share,
//    and then takes a live lock of another computer for one left before a
//    reboot (different boot id) and removes it;
//  - gives up with an unknown error when a network share answers the loser of
//    a creation race with EPERM instead of "exists", and the change then ran
//    unlocked;
//  - never takes over a dangling link, and waits out an empty lock by age;
//  - sleeps ever longer between tries, so late arrivals overtake early ones.
// The lock file keeps QLockFile's layout (pid, program, host, machine id,
// boot id; we add a token line), so earlier versions of the program that use
// QLockFile on the same folder still see a held lock as held.

namespace larendo::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

LockTimings currentTimings;
LockWaitHook waitHook;
LockCreator lockCreator;

// A robbed holder's change is dropped and done again this many times at most;
// each time needs another freeze past the stale time, so the limit is never
// reached in practice.
constexpr int kRedoLimit = 10;

bool createExclusively(const QString &lockPath, const QByteArray &content)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (file.write(content) != content.size() || !file.flush()) {
        file.close();
        QFile::remove(lockPath); // a full disk: an empty lock would only block the others
        return false;
    }
    return true;
}

QByteArray newToken()
{
    static const QByteArray start = processStart(QCoreApplication::applicationPid());
    QByteArray token = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    if (!start.isEmpty())
        token += '@' + start;
    return token;
}

QByteArray ownContent(const QByteArray &token)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + QCoreApplication::applicationName().toUtf8()
           + '\n' + QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' + bootId() + '\n'
           + token + '\n';
}

bool ownedBy(const QByteArray &holder, const QByteArray &token) { return holder.endsWith('\n' + token + '\n'); }

// What stands at the lock path, as far as deciding about it goes.
struct Seen {
    bool present = false;
    QByteArray signature; // changes whenever the lock changes hands or is refreshed
    QByteArray holder;    // the lines naming the holder (pid, program, host, machine, boot, token)
};

Seen look(const QString &lockPath)
{
    Seen s;
    const QFileInfo info(lockPath);
    s.present = info.exists() || info.isSymLink();
    if (!s.present)
        return s;
    if (info.isSymLink() && !info.exists()) {
        s.signature = "link:" + info.symLinkTarget().toUtf8();
        return s;
    }
    if (info.isFile()) { // never open a device or a FIFO standing in its place
        QFile file(lockPath);
        if (file.open(QIODevice::ReadOnly))
            s.holder = file.read(4096);
    }
    s.signature = s.holder + '\n' + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    return s;
}

// Whether the process pid of this computer that started at start (empty:
// not told) is still there.
bool processRunning(qint64 pid, const QByteArray &start)
{
    if (!larendo::platform::processRunning(pid))
        return false;
    const QByteArray now = processStart(pid);
    return start.isEmpty() || now.isEmpty() || now == start; // another start: the pid was used again
}

enum class Holder {
    Unknown,   // another computer, another boot, or nothing readable: the stale time decides
    AliveHere, // a running program of this computer: never taken, however long it takes
    GoneHere,  // a program of this computer that has ended: taken at once
};

Holder holderState(const QByteArray &holder)
{
    const QList<QByteArray> lines = holder.split('\n');
    if (lines.size() < 5)
        return Holder::Unknown;
    bool ok = false;
    const qint64 pid = lines[0].toLongLong(&ok);
    if (!ok || pid <= 0)
        return Holder::Unknown;
    // The host name and the boot id, not the machine id: cloned computers share that.
    const bool sameComputer =
        lines[2] == QSysInfo::machineHostName().toUtf8() && !lines[4].isEmpty() && lines[4] == bootId();
    if (!sameComputer)
        return Holder::Unknown;
    const qsizetype at = lines.size() > 5 ? lines[5].indexOf('@') : -1;
    const QByteArray start = at >= 0 ? lines[5].mid(at + 1) : QByteArray();
    return processRunning(pid, start) ? Holder::AliveHere : Holder::GoneHere;
}

// How long a lock has stood unchanged while this waiter watched, and when a
// readable lock last changed holder (the give-up clock).
struct Watch {
    QByteArray signature;
    QByteArray holder;
    Clock::time_point since;
    Clock::time_point progress;

    // Notes what is seen now; true when a readable lock changed holder. An
    // empty or unreadable lock that keeps changing never counts: it would
    // hold the give-up clock back for ever.
    bool see(const Seen &s, Clock::time_point now)
    {
        if (s.signature != signature) {
            signature = s.signature;
            since = now;
        }
        if (s.holder.isEmpty() || s.holder == holder)
            return false;
        holder = s.holder;
        progress = now;
        return true;
    }
};

bool stale(const Seen &s, const Watch &w, Clock::time_point now)
{
    if (!s.present)
        return false;
    switch (holderState(s.holder)) {
    case Holder::AliveHere:
        return false;
    case Holder::GoneHere:
        return true;
    case Holder::Unknown:
        break;
    }
    return now - w.since >= currentTimings.staleAfter;
}

// Removes path; on failure the reason, for the message that names it.
QString removeFailure(const QString &path)
{
    QFile file(path);
    if (file.remove() || !(QFileInfo::exists(path) || QFileInfo(path).isSymLink()))
        return {};
    if (QFileInfo(path).isDir())
        return QStringLiteral("на его месте папка");
    return file.errorString().isEmpty() ? QStringLiteral("Unknown error") : file.errorString();
}

// A stale lock (or .rmlock) that could not be removed, and why.
struct Stuck {
    QString path;
    QString reason;
    bool isEmpty() const { return reason.isEmpty(); }
};

// Removes a stale lock, unless it changed since it was judged: the removal is
// itself done under "<lock>.rmlock", so two waiters never remove each other's
// fresh lock.
Stuck takeOver(const QString &lockPath, const QByteArray &judged, const QByteArray &token, const Seen &rm,
               const Watch &rmWatch, Clock::time_point now)
{
    const QString rmPath = lockPath + QStringLiteral(".rmlock");
    if (!createLockFile(rmPath, ownContent(token))) {
        if (stale(rm, rmWatch, now)) // a taker that crashed in these few instructions
            return {rmPath, removeFailure(rmPath)};
        return {};
    }
    Stuck stuck;
    if (look(lockPath).signature == judged)
        stuck = {lockPath, removeFailure(lockPath)}; // also a dangling link: the link itself goes
    removeSharedFile(rmPath);
    return stuck;
}

// Keeps a held lock's time fresh, so waiters on other computers see it alive;
// stops once the lock is no longer ours (taken from a frozen holder).
class Refresher {
public:
    Refresher(const QString &lockPath, const QByteArray &token)
        : thread_([this, lockPath, token] {
              std::unique_lock<std::mutex> guard(mutex_);
              while (!cv_.wait_for(guard, currentTimings.refreshEvery, [this] { return done_; })) {
                  QFile file(lockPath);
                  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
                      continue; // a share refusing one open: the next turn tries again
                  if (!ownedBy(file.read(4096), token))
                      return;
                  file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
              }
          })
    {
    }
    ~Refresher()
    {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

// Nothing can lock in a folder that is missing or that we may not write.
bool folderUnusable(const QString &lockPath)
{
    const QFileInfo folder(QFileInfo(lockPath).absolutePath());
    return !folder.isDir() || !folder.isWritable();
}

// Every try, whatever it met, pauses and counts towards the give-up time: a
// lock that cannot be removed is reported after the same minute, never spun on.
void acquire(const QString &fullPath, const QString &lockPath, const QByteArray &token)
{
    const QByteArray content = ownContent(token);
    const QString rmPath = lockPath + QStringLiteral(".rmlock");
    const Clock::time_point start = Clock::now();
    Watch watch{{}, {}, start, start};
    Watch rmWatch{{}, {}, start, start};
    Clock::time_point failingSince = start;
    Stuck cannotRemove; // the stale lock in the way that could not be removed
    bool waited = false;
    const auto finish = [&] {
        if (waited && waitHook)
            waitHook({std::chrono::duration_cast<milliseconds>(Clock::now() - start), milliseconds(0), true});
    };
    for (;;) {
        const Clock::time_point tryStart = Clock::now();
        if (createLockFile(lockPath, content)) {
            finish();
            return;
        }
        const Seen seen = look(lockPath);
        const Clock::time_point now = Clock::now();
        if (seen.present)
            failingSince = now;
        // Any other failure with nothing in the way (a share answering EPERM to
        // the loser of a race) is tried again like a busy lock, unless it lasts.
        if (!seen.present && (folderUnusable(lockPath) || now - failingSince >= currentTimings.failingAfter)) {
            finish();
            raise(QStringLiteral("Unable to write to %1").arg(fullPath));
        }
        if (watch.see(seen, now))
            cannotRemove = {};
        // Watched alongside a lock that shows no holder or stops being
        // refreshed, so that a stale .rmlock beside a stale lock costs the
        // stale time once, not twice; a lock that changes hands as usual
        // costs no look at it.
        Seen rm;
        if (seen.present
            && (seen.holder.isEmpty()
                || now - watch.since >= std::min(currentTimings.refreshEvery, currentTimings.staleAfter))) {
            rm = look(rmPath);
            rmWatch.see(rm, now);
        }
        if (stale(seen, watch, now))
            cannotRemove = takeOver(lockPath, seen.signature, token, rm, rmWatch, now);
        if (now - watch.progress >= currentTimings.giveUpAfter) {
            finish();
            if (!cannotRemove.isEmpty())
                raise(QStringLiteral("Файл блокировки \"%1\" нельзя удалить: %2. Файл \"%3\" не изменен; "
                                     "удалите файл блокировки вручную")
                          .arg(cannotRemove.path, cannotRemove.reason, fullPath));
            raise(QStringLiteral("Файл \"%1\" занят другой программой: он не освобождается больше минуты. "
                                 "Повторите действие позже")
                      .arg(fullPath));
        }
        waited = true;
        if (waitHook)
            waitHook({std::chrono::duration_cast<milliseconds>(now - start),
                      std::chrono::duration_cast<milliseconds>(now - watch.progress), false});
        // The same pause for every waiter and every try; on a slow share it
        // grows with what one try costs there, so that the waiters' tries do
        // not crowd out the holder's own reading and writing.
        const int lo = static_cast<int>(currentTimings.tryMin.count()),
                  hi = static_cast<int>(currentTimings.tryMax.count());
        // A try that hung (a server waiting out an oplock break) pushes the
        // next one at most a second away.
        const auto tryCost = std::chrono::duration_cast<milliseconds>(Clock::now() - tryStart);
        std::this_thread::sleep_for(milliseconds(QRandomGenerator::global()->bounded(lo, hi + 1))
                                    + std::min<milliseconds>(4 * tryCost, std::chrono::seconds(1)));
    }
}

// Removes the lock if it is still ours.
void release(const QString &lockPath, const QByteArray &token)
{
    if (ownedBy(look(lockPath).holder, token))
        removeSharedFile(lockPath);
}

// What a file was when a change read or wrote it: a replacement by anyone
// else makes another file (a rename) or changes its size or time.
struct FileStamp {
    bool present = false;
    qint64 device = 0, inode = 0, size = 0, modified = 0;
    bool operator==(const FileStamp &) const = default;
};

#ifdef Q_OS_UNIX
FileStamp stampOf(const struct stat &st)
{
    return {true, static_cast<qint64>(st.st_dev), static_cast<qint64>(st.st_ino), static_cast<qint64>(st.st_size),
            static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileStamp stampOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? stampOf(st) : FileStamp{};
}

FileStamp stampOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? stampOf(st) : FileStamp{};
}
#else
FileStamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? FileStamp{true, 0, 0, info.size(), info.lastModified().toMSecsSinceEpoch()} : FileStamp{};
}
#endif

// The lock this thread's change runs under.
struct HeldLock {
    QString lockPath;
    QByteArray token;
    QHash<QString, FileStamp> files; // as the change read them, or last wrote them
    QSet<QString> changed;           // files the change has begun to replace
    HeldLock *outer = nullptr;
};
thread_local HeldLock *held = nullptr;

// Thrown at a robbed holder's next write; withFileLock does the change again.
struct LockLost {};

QString fileKey(const QString &fullPath) { return QFileInfo(fullPath).absoluteFilePath(); }

} // namespace

void setLockWaitHook(LockWaitHook hook) { waitHook = std::move(hook); }

void setLockTimings(const LockTimings &t) { currentTimings = t; }

LockTimings lockTimings() { return currentTimings; }

void setLockCreator(LockCreator c) { lockCreator = std::move(c); }

bool createLockFile(const QString &lockPath, const QByteArray &content)
{
    return lockCreator ? lockCreator(lockPath, content) : createExclusively(lockPath, content);
}

void withFileLock(const QString &fullPath, const std::function<void()> &change)
{
    const QString lockPath = fullPath + QStringLiteral(".lock");
    for (int attempt = 1;; ++attempt) {
        const QByteArray token = newToken();
        acquire(fullPath, lockPath, token);
        HeldLock lock{lockPath, token, {}, {}, held};
        struct Releaser {
            HeldLock &lock;
            ~Releaser()
            {
                held = lock.outer;
                release(lock.lockPath, lock.token);
            }
        } releaser{lock};
        held = &lock;
        try {
            Refresher refresher(lockPath, token);
            change();
            return;
        } catch (const LockLost &) {
            if (attempt >= kRedoLimit)
                raise(QStringLiteral("Файл \"%1\" менялся другой программой, пока эта программа стояла; "
                                     "изменение не записано. Повторите действие")
                          .arg(fullPath));
        }
    }
}

void noteFileRead(const QString &fullPath, int fd)
{
    if (!held)
        return;
#ifdef Q_OS_UNIX
    held->files.insert(fileKey(fullPath), fd >= 0 ? stampOf(fd) : FileStamp{});
#else
    held->files.insert(fileKey(fullPath), fd >= 0 ? stampOf(fullPath) : FileStamp{});
#endif
}

bool beginFileChange(const QString &fullPath)
{
    if (!held)
        return false;
    const QString key = fileKey(fullPath);
    if (held->changed.contains(key))
        return false;
    held->changed.insert(key);
    return true;
}

void confirmLockHeld(const QString &fullPath)
{
    if (!held)
        return;
    if (!ownedBy(look(held->lockPath).holder, held->token))
        throw LockLost{};
    const auto read = held->files.constFind(fileKey(fullPath));
    if (read != held->files.cend() && stampOf(fullPath) != *read)
        throw LockLost{};
}

void noteFileWritten(const QString &fullPath)
{
    if (held)
        held->files.insert(fileKey(fullPath), stampOf(fullPath));
}

} // namespace larendo::platform
