#include "filelock.h"

#include "error.h"
#include "system.h"
#include "wholefile_p.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QSysInfo>

#include <condition_variable>
#include <mutex>
#include <thread>

// Why not QLockFile alone: measured in computer classes, it
//  - judges "same computer" by the machine id, which cloned disk images share,
//    and then takes a live lock of another computer for one left before a
//    reboot (different boot id) and removes it;
//  - gives up with an unknown error when a network share answers the loser of
//    a creation race with EPERM instead of "exists", and the change then ran
//    unlocked;
//  - never takes over a dangling link, and waits out an empty lock by age;
//  - sleeps ever longer between tries, so late arrivals overtake early ones;
//  - reads the lock on every try: on a Samba share with its default settings
//    each such open breaks the holder's lease, and an open of a lock its
//    holder is just deleting may never be answered, which hung whole classes.
// The lock file keeps QLockFile's layout (pid, program, host, machine id,
// boot id; we add a token line), so earlier versions of the program that use
// QLockFile on the same folder still see a held lock as held.

namespace larendo::platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

LockTimings currentTimings;
thread_local std::optional<milliseconds> heldOpenPatience; // HeldOpenPatience's, in this thread
LockWaitHook waitHook;
LockCreator lockCreator;
QByteArray hostOverride;

// A robbed holder's change is dropped and done again this many times at most;
// each time needs another freeze past the stale time, so the limit is never
// reached in practice.
constexpr int kRedoLimit = 10;

// The folder is listed for the holder's tag at most this often: at the first
// look, and then only when the lock has changed since the tag was looked for.
// Listed at every change of hands, a class of waiters kept a share so busy
// with listings that the holder's own reading and writing dragged; a second
// late, a crashed holder here is still taken over at once, as the stale time
// goes, and a change of hands is still seen long before the give-up time.
constexpr milliseconds kRelistEvery{1000};
// A waiter whose try failed looks at the lock again at most this often: each
// look is a call to the server on a share without an attribute cache, and
// what it tells (whose lock, how long unchanged) is judged in seconds. A try
// that meets no lock at all looks every time.
constexpr milliseconds kLookEvery{100};
// A waiter's pause grows by an eighth of the time the lock has stood
// unchanged, up to this.
constexpr milliseconds kLongestStandingPause{250};
// A waiter asks the server itself about a lock that looks unchanged or
// absent at most this often; in between the system's cache answers. Asked on
// every try, 30 waiters kept a Samba server so busy that holders missed the
// give-up time.
constexpr milliseconds kAskServerEvery{1000};

// The three paces above are set for the stale time of 30 s; with a shorter
// one (the tests') they shrink in proportion, so that a lock is still judged
// as finely against its stale time.
milliseconds paced(milliseconds atUsualStaleTime)
{
    constexpr qint64 kUsualStaleMs = 30000;
    const qint64 staleMs = currentTimings.staleAfter.count();
    return staleMs >= kUsualStaleMs
               ? atUsualStaleTime
               : milliseconds(std::max<qint64>(1, atUsualStaleTime.count() * staleMs / kUsualStaleMs));
}

// Creates path exclusively with content and a modification time in whole
// milliseconds, set through the handle that wrote it: a file server (Samba)
// may otherwise stamp its own time on the file when that handle closes, a
// moment after a time set by other means.
bool createExclusively(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    if (file.write(content) != content.size() || !file.flush()) {
        file.close();
        QFile::remove(path); // a full disk: an empty lock would only block the others
        return false;
    }
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return true;
}

// A name tag with the given time, set the same way.
bool createTag(const QString &path, qint64 msecs)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.setFileTime(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC), QFileDevice::FileModificationTime);
    return true;
}

QByteArray hostName() { return hostOverride.isEmpty() ? QSysInfo::machineHostName().toUtf8() : hostOverride; }

// The host name and the process table, not the machine id: cloned computers
// share that. Where the system names no process table, a value no other
// program has: nobody then judges this program's process.
QByteArray computerId()
{
    static const QByteArray ownTable = [] {
        const QByteArray table = processTableId();
        return table.isEmpty() ? "none-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) : table;
    }();
    return QCryptographicHash::hash(hostName() + '\n' + ownTable, QCryptographicHash::Sha1).toHex().left(12);
}

QByteArray ownStart()
{
    static const QByteArray start = processStart(QCoreApplication::applicationPid());
    return start;
}

QByteArray newToken() { return QByteArray::number(QRandomGenerator::global()->generate64(), 16); }

// The lock's content, in the layout of QLockFile for older versions; the
// process table stands where they expect the boot, so that an older version
// in another Wine prefix does not judge this program's process either.
QByteArray ownContent(const QByteArray &token)
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + QCoreApplication::applicationName().toUtf8()
           + '\n' + hostName() + '\n' + QSysInfo::machineUniqueId() + '\n' + processTableId() + '\n' + token + '@'
           + ownStart() + '\n';
}

QString tagPrefix(const QString &lockPath) { return QFileInfo(lockPath).fileName() + u'.'; }

// The holder a tag's name gives; nullopt for any other name beside the lock.
std::optional<LockHolder> parseTag(const QString &tagName, const QString &prefix)
{
    if (!tagName.startsWith(prefix))
        return std::nullopt;
    const QList<QByteArray> parts = tagName.mid(prefix.size()).toLatin1().split('-');
    if (parts.size() != 4 || parts[0].size() != 12 || parts[3].isEmpty())
        return std::nullopt;
    bool ok = false;
    LockHolder h{parts[0], parts[1].toLongLong(&ok), parts[2], parts[3]};
    if (!ok || h.pid <= 0)
        return std::nullopt;
    return h;
}

// What stands at the lock path, as far as deciding about it goes.
struct Seen {
    FileStamp lock;
    QByteArray signature;      // changes whenever the lock changes hands or is refreshed
    QString tag;               // the holder's name tag; empty when none shows or not looked for yet
    bool tagLookedFor = false; // the folder was listed for this lock's tag
    bool present() const { return lock.present(); }
};

QByteArray signatureOf(const FileStamp &s)
{
    return QByteArray::number(s.kind) + ':' + QByteArray::number(s.inode) + ':' + QByteArray::number(s.size) + ':'
           + QByteArray::number(s.modifiedNs);
}

// The tag of the lock seen: the one whose time is the lock's (a tag left by
// a crashed holder keeps an older time).
QString tagOf(const QString &lockPath, const FileStamp &lock)
{
    if (lock.kind != FileStamp::File)
        return {};
    const QString prefix = tagPrefix(lockPath);
    for (const FolderEntry &e : listFolder(QFileInfo(lockPath).absolutePath(), prefix)) {
        if (e.stamp.kind == FileStamp::File && e.stamp.modifiedNs == lock.modifiedNs && parseTag(e.name, prefix))
            return e.name;
    }
    return {};
}

// Looks at a lock without opening it: its stamp from the system's cache, and
// from the server when it has looked unchanged for a while; the folder's
// listing when the stamp changed since the last one, at most once a second.
class Looker {
public:
    explicit Looker(QString lockPath) : lockPath_(std::move(lockPath)) {}

    Seen look(Clock::time_point now)
    {
        Seen s;
        s.lock = cachedStamp(lockPath_);
        // The cache may remember a lock that has changed or gone, or the
        // absence of one that is there (its creation just failed): the server
        // is asked once a second. Asked on every try, it is kept so busy by
        // a class of waiters that the holder's own work drags.
        if ((!s.lock.present() || signatureOf(s.lock) == signature_) && now - asked_ >= kAskServerEvery) {
            s.lock = freshStamp(lockPath_);
            asked_ = now;
        }
        s.signature = s.lock.present() ? signatureOf(s.lock) : QByteArray();
        if (!s.lock.present())
            return s;
        if (s.signature != signature_) {
            signature_ = s.signature;
            tagLookedFor_ = false;
            tag_.clear();
        }
        // Until the listing, a lock names nobody: the stale time judges it.
        if ((!tagLookedFor_ || tag_.isEmpty()) && (!listedOnce_ || now - listed_ >= paced(kRelistEvery))) {
            tag_ = tagOf(lockPath_, s.lock);
            tagLookedFor_ = true;
            listedOnce_ = true;
            listed_ = now;
        }
        s.tag = tag_;
        s.tagLookedFor = tagLookedFor_;
        return s;
    }

private:
    QString lockPath_;
    QByteArray signature_;
    QString tag_;
    bool tagLookedFor_ = false;
    bool listedOnce_ = false;
    Clock::time_point listed_{};
    Clock::time_point asked_{};
};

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
    Unknown,   // another computer or process table, or no tag: the stale time decides
    AliveHere, // a running program of this computer: never taken, however long it takes
    GoneHere,  // a program of this computer that has ended: taken at once
};

Holder holderState(const QString &lockPath, const QString &tag)
{
    const std::optional<LockHolder> h = parseTag(tag, tagPrefix(lockPath));
    if (!h || h->computer != computerId())
        return Holder::Unknown;
    return processRunning(h->pid, h->start) ? Holder::AliveHere : Holder::GoneHere;
}

// How long a lock has stood unchanged while this waiter watched, and when a
// lock last changed holder (the give-up clock).
struct Watch {
    QByteArray signature;
    QString tag;
    qint64 inode = 0;
    Clock::time_point since;
    Clock::time_point progress;

    // Notes what is seen now; true when the lock changed holder: another tag
    // shows, or another file stands there (where the system numbers files;
    // a tag may show late on a share). A lock without a tag that keeps
    // changing in place never counts: it would hold the give-up clock back
    // for ever.
    bool see(const QByteArray &seenSignature, const QString &seenTag, qint64 seenInode, Clock::time_point now)
    {
        if (seenSignature != signature) {
            signature = seenSignature;
            since = now;
        }
        const bool newFile = seenInode != 0 && inode != 0 && seenInode != inode;
        if (seenInode != 0)
            inode = seenInode;
        const bool newTag = !seenTag.isEmpty() && seenTag != tag;
        if (newTag)
            tag = seenTag;
        if (!newTag && !newFile)
            return false;
        progress = now;
        return true;
    }
};

bool stale(const QString &lockPath, const Seen &s, const Watch &w, Clock::time_point now)
{
    if (!s.present())
        return false;
    switch (holderState(lockPath, s.tag)) {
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
    if (file.remove() || !freshStamp(path).present())
        return {};
    if (freshStamp(path).kind == FileStamp::Folder)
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
// fresh lock. The removed holder's tag goes with it.
Stuck takeOver(const QString &lockPath, const Seen &judged, const QByteArray &token, bool rmStale)
{
    const QString rmPath = lockPath + QStringLiteral(".rmlock");
    if (!createLockFile(rmPath, ownContent(token))) {
        if (rmStale) // a taker that crashed in these few instructions
            return {rmPath, removeFailure(rmPath)};
        return {};
    }
    Stuck stuck;
    if (signatureOf(freshStamp(lockPath)) == judged.signature) {
        stuck = {lockPath, removeFailure(lockPath)}; // also a dangling link: the link itself goes
        if (stuck.isEmpty() && !judged.tag.isEmpty())
            removeSharedFile(QFileInfo(lockPath).absolutePath() + u'/' + judged.tag);
    }
    removeSharedFile(rmPath);
    return stuck;
}

// A lock this program holds: it keeps the tag's time equal to the lock's and
// knows the lock by what the server shows of it.
class Holding {
public:
    Holding(QString lockPath, const QByteArray &token)
        : lockPath_(std::move(lockPath)), tagPath_(lockTagPath(lockPath_, lockHolderHere(token)))
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The tag takes the lock's time; a lock whose time is finer than a
        // millisecond (made by other means) is given a whole one first.
        const FileStamp made = freshStamp(lockPath_);
        const qint64 msecs = made.modifiedNs / 1000000;
        const bool restamped = made.modifiedNs % 1000000 != 0 && setModifiedTime(lockPath_, msecs);
        if (!createTag(tagPath_, msecs))
            tagPath_.clear(); // waiters then judge the lock by its age alone
        stamp_ = restamped ? freshStamp(lockPath_) : made;
    }

    // The lock is still this holding's: nobody took it over meanwhile.
    bool owned()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return ownedLocked();
    }

    // Shows the lock alive to waiters elsewhere; false once it is no longer ours.
    bool refresh()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!ownedLocked())
            return false;
        stampLocked();
        return true;
    }

    void release()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (ownedLocked())
            removeSharedFile(lockPath_);
        if (!tagPath_.isEmpty())
            removeSharedFile(tagPath_);
    }

    const QString &lockPath() const { return lockPath_; }

private:
    bool ownedLocked() const { return freshStamp(lockPath_) == stamp_; }

    // The tag first: a lock whose time is new and whose tag's is not yet
    // shows no holder for a moment, never a wrong one.
    void stampLocked()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (!tagPath_.isEmpty())
            setModifiedTime(tagPath_, now);
        setModifiedTime(lockPath_, now);
        stamp_ = freshStamp(lockPath_);
    }

    QString lockPath_;
    QString tagPath_;
    std::mutex mutex_;
    FileStamp stamp_;
};

// Keeps a held lock's time fresh, so waiters on other computers see it alive;
// stops once the lock is no longer ours (taken from a frozen holder).
class Refresher {
public:
    explicit Refresher(Holding &holding)
        : thread_([this, &holding] {
              std::unique_lock<std::mutex> guard(mutex_);
              while (!cv_.wait_for(guard, currentTimings.refreshEvery, [this] { return done_; })) {
                  if (!holding.refresh())
                      return;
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

// Tags that crashed holders left, older than the stale time: removed by the
// next holder, which alone may change the folder's locks now. One listing of
// everything named after the file ("<file>.*": the tags and the copies a
// killed replacement left), kept for the change (entriesListedWithLock).
QList<FolderEntry> removeLeftTags(const QString &fullPath, const QString &lockPath, const QString &ownTag)
{
    const QString prefix = tagPrefix(lockPath);
    const QString folder = QFileInfo(lockPath).absolutePath();
    const qint64 before = (QDateTime::currentMSecsSinceEpoch() - currentTimings.staleAfter.count()) * 1000000;
    const QList<FolderEntry> entries = listFolder(folder, QFileInfo(fullPath).fileName() + u'.');
    for (const FolderEntry &e : entries) {
        if (e.name.startsWith(prefix) && e.name != ownTag && e.stamp.kind == FileStamp::File
            && e.stamp.modifiedNs < before && parseTag(e.name, prefix))
            removeSharedFile(folder + u'/' + e.name);
    }
    return entries;
}

// Whether this change looks for leftovers in folder. They are removed only
// once older than the stale time, so a program looks in a folder at most once
// per stale time: on a share a listing is several calls to the server, paid
// under the lock, while the class waits.
bool leftoversDue(const QString &folder)
{
    static std::mutex mutex;
    static QHash<QString, Clock::time_point> looked;
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> guard(mutex);
    const auto last = looked.constFind(folder);
    if (last != looked.cend() && now - *last < currentTimings.staleAfter)
        return false;
    looked.insert(folder, now);
    return true;
}

// Nothing can lock in a folder that is missing, that we may not write, or on
// a disk without room for the lock's block: waiting would only hold the user.
bool folderUnusable(const QString &lockPath)
{
    const QFileInfo folder(QFileInfo(lockPath).absolutePath());
    if (!folder.isDir() || !folder.isWritable())
        return true;
    const QStorageInfo disk(folder.absoluteFilePath());
    return disk.isValid() && disk.bytesAvailable() < 4096;
}

// Every try, whatever it met, pauses and counts towards the give-up time: a
// lock that cannot be removed is reported after the same minute, never spun on.
// True when a lock left by another holder was taken over on the way.
bool acquire(const QString &fullPath, const QString &lockPath, const QByteArray &token)
{
    const QByteArray content = ownContent(token);
    const QString rmPath = lockPath + QStringLiteral(".rmlock");
    const Clock::time_point start = Clock::now();
    Looker looker(lockPath);
    Watch watch{{}, {}, 0, start, start};
    Watch rmWatch{{}, {}, 0, start, start};
    Clock::time_point failingSince = start;
    Stuck cannotRemove; // the stale lock in the way that could not be removed
    bool waited = false;
    const auto finish = [&] {
        if (waited && waitHook)
            waitHook({std::chrono::duration_cast<milliseconds>(Clock::now() - start), milliseconds(0), true});
    };
    Seen seen;
    Clock::time_point looked{};
    bool lookedOnce = false;
    milliseconds lookingTryCost{0}; // what the last try that looked cost
    bool tookOver = false;
    for (;;) {
        const Clock::time_point tryStart = Clock::now();
        if (createLockFile(lockPath, content)) {
            finish();
            return tookOver;
        }
        // A lock seen a moment ago is most likely still there: this try was
        // the creation alone, and what is judged from a look waits for the next.
        const bool look = !lookedOnce || !seen.present() || tryStart - looked >= paced(kLookEvery);
        if (look) {
            seen = looker.look(Clock::now());
            looked = tryStart;
            lookedOnce = true;
        }
        const Clock::time_point now = Clock::now();
        if (seen.present())
            failingSince = now;
        // Any other failure with nothing in the way (a share answering EPERM to
        // the loser of a race) is tried again like a busy lock, unless it lasts.
        if (!seen.present() && (folderUnusable(lockPath) || now - failingSince >= currentTimings.failingAfter)) {
            finish();
            raiseWriteFailure(fullPath);
        }
        if (look && watch.see(seen.signature, seen.tag, seen.lock.inode, now))
            cannotRemove = {};
        // Watched alongside a lock that shows no holder or stops being
        // refreshed, so that a stale .rmlock beside a stale lock costs the
        // stale time once, not twice; a lock that changes hands as usual
        // costs no look at it.
        bool rmStale = false;
        if (look && seen.present()
            && ((seen.tagLookedFor && seen.tag.isEmpty())
                || now - watch.since >= std::min(currentTimings.refreshEvery, currentTimings.staleAfter))) {
            const FileStamp rm = freshStamp(rmPath);
            rmWatch.see(rm.present() ? signatureOf(rm) : QByteArray(), {}, 0, now);
            rmStale = rm.present() && now - rmWatch.since >= currentTimings.staleAfter;
        }
        if (look && stale(lockPath, seen, watch, now)) {
            cannotRemove = takeOver(lockPath, seen, token, rmStale);
            tookOver = true;
        }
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
        // not crowd out the holder's own reading and writing. A try that
        // only created costs less than one that also looked, on a share
        // whose cache answers the look: the last full try sets the pace.
        const int lo = static_cast<int>(currentTimings.tryMin.count()),
                  hi = static_cast<int>(currentTimings.tryMax.count());
        const auto tryCost = std::chrono::duration_cast<milliseconds>(Clock::now() - tryStart);
        if (look)
            lookingTryCost = tryCost;
        // A lock that has stood a while most likely stands a while longer:
        // the longer, the fewer tries, so that a class on a slow share does
        // not keep the server (and its own processors) busy with them. With
        // many waiters one of them still tries within moments of the change.
        const milliseconds standing = std::chrono::duration_cast<milliseconds>(now - watch.since);
        // A try that hung pushes the next one at most a second away.
        std::this_thread::sleep_for(
            milliseconds(QRandomGenerator::global()->bounded(lo, hi + 1))
            + std::min<milliseconds>(4 * std::max(tryCost, lookingTryCost), std::chrono::seconds(1))
            + std::min<milliseconds>(standing / 8, paced(kLongestStandingPause)));
    }
}

QString fileKey(const QString &fullPath) { return QFileInfo(fullPath).absoluteFilePath(); }

} // namespace

void setLockWaitHook(LockWaitHook hook) { waitHook = std::move(hook); }

void setLockTimings(const LockTimings &t) { currentTimings = t; }

LockTimings lockTimings() { return currentTimings; }

HeldOpenPatience::HeldOpenPatience(milliseconds wait) : outer_(heldOpenPatience) { heldOpenPatience = wait; }

HeldOpenPatience::~HeldOpenPatience() { heldOpenPatience = outer_; }

void setLockCreator(LockCreator c) { lockCreator = std::move(c); }

bool createLockFile(const QString &lockPath, const QByteArray &content)
{
    return lockCreator ? lockCreator(lockPath, content) : createExclusively(lockPath, content);
}

LockHolder lockHolderHere(const QByteArray &token)
{
    return {computerId(), QCoreApplication::applicationPid(), ownStart(), token};
}

QString lockTagPath(const QString &lockPath, const LockHolder &holder)
{
    return lockPath + u'.' + QString::fromLatin1(holder.computer) + u'-' + QString::number(holder.pid) + u'-'
           + QString::fromLatin1(holder.start) + u'-' + QString::fromLatin1(holder.token);
}

void setLockHostName(const QByteArray &host) { hostOverride = host; }

namespace {

// Between tries of a change that another program's open file keeps from
// writing: the lock is let go, and the pause, one to three times the
// timings' and growing by a tenth of the time waited so far (at most a
// second more), lets the others go on meanwhile without a class of waiters
// taking turns at the lock for nothing. It never runs past the give-up time.
// Gives the time it paused.
milliseconds pauseForHolder(Clock::time_point began, Clock::time_point giveUp)
{
    const Clock::time_point now = Clock::now();
    const qint64 base = currentTimings.heldOpenPause.count();
    const milliseconds pause =
        milliseconds(QRandomGenerator::global()->bounded(base, 3 * base + 1))
        + std::min<milliseconds>(std::chrono::duration_cast<milliseconds>(now - began) / 10, std::chrono::seconds(1));
    const Clock::time_point until = std::min(now + pause, giveUp);
    // In steps, so that whoever shows the wait keeps the windows painted.
    for (Clock::time_point t = Clock::now(); t < until; t = Clock::now()) {
        if (waitHook) {
            const auto waited = std::chrono::duration_cast<milliseconds>(t - began);
            waitHook({waited, waited, false});
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(until - t, milliseconds(20)));
    }
    return std::chrono::duration_cast<milliseconds>(Clock::now() - now);
}

} // namespace

void withFileLock(const QString &fullPath, FileMemory &memory, const RepeatableChange &change)
{
    const QString lockPath = fullPath + QStringLiteral(".lock");
    const Clock::time_point began = Clock::now();
    const Clock::time_point giveUp = began + heldOpenPatience.value_or(currentTimings.heldOpenFor);
    std::optional<milliseconds> paused; // for another program's open file, all pauses together
    const auto endPauses = qScopeGuard([&] {
        if (paused && waitHook)
            waitHook({*paused, milliseconds(0), true});
    });
    QString heldOpen; // the file another program's open handle kept the change's last try from writing
    for (int attempt = 1;;) {
        {
            const QByteArray token = newToken();
            const bool tookOver = acquire(fullPath, lockPath, token);
            Holding holding(lockPath, token);
            FileChange files(memory, {fileKey(fullPath), [&holding] { return holding.owned(); }, std::nullopt, tookOver,
                                      std::exchange(heldOpen, QString())});
            // However the change ends, the lock is let go first, and then the
            // folders of the files it renamed are synced: others change the files
            // meanwhile, and the sync makes their renames durable with ours. Once
            // per folder and change, not per file; before the change is reported done.
            const auto finish = qScopeGuard([&] {
                holding.release();
                files.syncRenamedFolders();
            });
            if (leftoversDue(QFileInfo(lockPath).absolutePath()))
                files.lock_.listed = removeLeftTags(fullPath, lockPath,
                                                    QFileInfo(lockTagPath(lockPath, lockHolderHere(token))).fileName());
            try {
                Refresher refresher(holding);
                for (int redo = 1;; ++redo) {
                    try {
                        change(files);
                        return;
                    } catch (const RedoChange &redone) {
                        if (redone.cause() != RedoChange::Cause::ReadInPart)
                            throw;
                        if (redo >= kRedoLimit)
                            throw RedoChange(RedoChange::Cause::LockLost);
                        files.forgetReads(); // done again at once, on the files read whole
                    }
                }
            } catch (const RedoChange &redone) {
                if (redone.cause() == RedoChange::Cause::HeldOpen)
                    heldOpen = fileKey(redone.file());
                else if (++attempt > kRedoLimit) // done again under a fresh lock
                    raise(QStringLiteral("Файл \"%1\" менялся другой программой, пока эта программа стояла; "
                                         "изменение не записано. Повторите действие")
                              .arg(fullPath));
            }
        } // the lock is let go here
        if (heldOpen.isEmpty())
            continue;
        if (Clock::now() >= giveUp)
            throw PlatformError(heldOpenMessage(heldOpen), ErrorKind::HeldOpen);
        paused = paused.value_or(milliseconds(0)) + pauseForHolder(began, giveUp);
    }
}

} // namespace larendo::platform
