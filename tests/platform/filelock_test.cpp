#include "platform/filelock.h"
#include "platform/system.h"

#include "platform/error.h"
#include "platform/inifile.h"
#include "platform/wholefile.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace larendo::platform;
using namespace std::chrono_literals;

namespace {

// Short times, so a stale lock or a give-up shows within a test.
class FileLock : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        saved_ = lockTimings();
        LockTimings t;
        t.staleAfter = 300ms;
        t.giveUpAfter = 1500ms;
        t.refreshEvery = 100ms;
        t.failingAfter = 300ms;
        setLockTimings(t);
    }
    void TearDown() override
    {
        setLockTimings(saved_);
        setLockCreator({});
        setLockWaitHook({});
        InTempDir::TearDown();
    }
    // A give-up the test waits for, sooner than the fixture's, still well past the stale time.
    static void soonerGiveUp()
    {
        LockTimings t = lockTimings();
        t.giveUpAfter = 1000ms;
        setLockTimings(t);
    }
    QString target() const { return path(QStringLiteral("users.ini")); }
    QString lock() const { return target() + QStringLiteral(".lock"); }
    // A change of the target under its lock.
    void withTargetLock(const RepeatableChange &change) { withFileLock(target(), memory_, change); }

private:
    FileMemory memory_;
    LockTimings saved_;
};

bool realCreate(const QString &lockPath, const QByteArray &content)
{
    QFile f(lockPath);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(content) == content.size();
}

qint64 elapsedSince(const QDateTime &start) { return start.msecsTo(QDateTime::currentDateTimeUtc()); }

QByteArray holderLine(qint64 pid, const QByteArray &host, const QByteArray &boot, const QByteArray &token = "token")
{
    return QByteArray::number(pid) + "\nlarendo\n" + host + '\n' + QSysInfo::machineUniqueId() + '\n' + boot + '\n'
           + token + '\n';
}

// Leaves a lock as a program that held it would: the lock in the layout older
// versions read, and its name tag with the lock's time. tagTime: the tag's
// own time instead (a tag a crashed holder left beside another lock).
void plantLock(const QString &lockPath, const LockHolder &holder, std::optional<qint64> tagTime = std::nullopt)
{
    {
        QFile f(lockPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(holderLine(holder.pid, "host", "boot", holder.token));
    }
    const QString tag = lockTagPath(lockPath, holder);
    ASSERT_TRUE(QFile(tag).open(QIODevice::WriteOnly));
    const qint64 time = QDateTime::currentMSecsSinceEpoch() - 1000;
    ASSERT_TRUE(setModifiedTime(tag, tagTime.value_or(time)));
    ASSERT_TRUE(setModifiedTime(lockPath, time));
}

LockHolder holderHere(qint64 pid, const QByteArray &start = {})
{
    LockHolder h = lockHolderHere("token");
    h.pid = pid;
    h.start = start;
    return h;
}

// The lock's name tags, whoever left them.
QStringList tagsBeside(const QString &lockPath)
{
    QStringList tags;
    for (const FolderEntry &e : listFolder(QFileInfo(lockPath).absolutePath(), QFileInfo(lockPath).fileName() + u'.'))
        tags.append(e.name);
    return tags;
}

} // namespace

// While a change runs, its lock shows the holder the ways both readers look:
// older versions read the lock's first lines (pid, program, host), waiters of
// this version the name tag whose time the holder keeps equal to the lock's.
// Afterwards neither is left.
TEST_F(FileLock, AHeldLockShowsItsHolderToOlderAndNewerVersions)
{
    withTargetLock([&](FileChange &) {
        QFile f(lock());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        ASSERT_GE(lines.size(), 6);
        EXPECT_EQ(lines[0], QByteArray::number(QCoreApplication::applicationPid()));
        EXPECT_EQ(lines[2], QSysInfo::machineHostName().toUtf8());
        const QStringList tags = tagsBeside(lock());
        ASSERT_EQ(tags.size(), 1);
        const QString tag = path(tags.first());
        EXPECT_TRUE(tag.startsWith(lockTagPath(lock(), lockHolderHere("t")).chopped(1))) << tag.toStdString();
        // Refreshed together: wait until the lock's time moves, then compare.
        const FileStamp first = freshStamp(lock());
        EXPECT_EQ(freshStamp(tag).modifiedNs, first.modifiedNs);
        const QDateTime deadline = QDateTime::currentDateTimeUtc().addSecs(5);
        FileStamp later = first;
        while (later.modifiedNs == first.modifiedNs && QDateTime::currentDateTimeUtc() < deadline) {
            std::this_thread::yield();
            later = freshStamp(lock());
        }
        EXPECT_NE(later.modifiedNs, first.modifiedNs);
        const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(5);
        while (freshStamp(tag).modifiedNs != freshStamp(lock()).modifiedNs && QDateTime::currentDateTimeUtc() < settled)
            std::this_thread::yield(); // the tag's time is set just before the lock's
        EXPECT_EQ(freshStamp(tag).modifiedNs, freshStamp(lock()).modifiedNs);
    });
    EXPECT_FALSE(QFile::exists(lock()));
    EXPECT_EQ(tagsBeside(lock()), QStringList());
}

// A file system that answers the creation of a lock with an error other than
// "exists" (a network share's EPERM to the loser of a race): the change waits
// and never runs unlocked.
TEST_F(FileLock, CreationErrorsAreWaitedOutNeverRunUnlocked)
{
    // Five failed tries take as long as the machine makes them (under Wine a
    // look can cost tens of milliseconds, and the pause grows with it): the
    // give-up time must not be what is measured here.
    LockTimings patient = lockTimings();
    patient.failingAfter = 10s;
    setLockTimings(patient);
    int tries = 0;
    setLockCreator([&](const QString &p, const QByteArray &c) { return ++tries > 5 && realCreate(p, c); });
    QList<LockWait> waits;
    setLockWaitHook([&](const LockWait &w) { waits.append(w); });
    bool lockedWhileRunning = false;
    withTargetLock([&](FileChange &) { lockedWhileRunning = QFile::exists(lock()); });
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_EQ(tries, 6);
    EXPECT_FALSE(QFile::exists(lock()));
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_TRUE(waits.back().finished);

    // A folder that refuses every lock while none stands there: the write's own error.
    patient.failingAfter = 300ms;
    setLockTimings(patient);
    setLockCreator([](const QString &, const QByteArray &) { return false; });
    bool ran = false;
    EXPECT_EQ(messageOf([&] { withTargetLock([&](FileChange &) { ran = true; }); }), writeFailureText(target()));
    EXPECT_FALSE(ran);
}

TEST_F(FileLock, NoLockInAMissingFolderIsTheWritesOwnError)
{
    const QString file = path(QStringLiteral("missing/users.ini"));
    bool ran = false;
    FileMemory memory;
    EXPECT_EQ(messageOf([&] { withFileLock(file, memory, [&](FileChange &) { ran = true; }); }),
              writeFailureText(file));
    EXPECT_FALSE(ran);
}

// The id of a program of this computer that has ended (the test's own child,
// which without arguments ends at once); 0 when it did not run.
qint64 goneProgramId()
{
    QProcess gone;
    gone.start(QStringLiteral(INI_WRITER_CHILD), QStringList());
    if (!gone.waitForStarted())
        return 0;
    const qint64 id = gone.processId(); // known only while it runs
    return gone.waitForFinished() ? id : 0;
}

// Locks that no live program holds are taken over: at once when their holder
// ran here and is gone, after the stale time when nothing tells.
TEST_F(FileLock, LeftOverLocksAreTakenOver)
{
    const qint64 deadPid = goneProgramId();
    ASSERT_GT(deadPid, 0);
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        bool atOnce;
        bool madeHere = true; // false: this system cannot make the case
    } cases[] = {
        {"dead-program-here", [&](const QString &l) { plantLock(l, holderHere(deadPid)); }, true},
        // A running program now has the pid of the one that left the lock: its start tells them apart.
        {"pid-used-again-here",
         [&](const QString &l) { plantLock(l, holderHere(QCoreApplication::applicationPid(), "1")); }, true,
         !processStart(QCoreApplication::applicationPid()).isEmpty()}, // the system tells when a process started
        // The tag of a crashed holder beside a lock it did not leave (a newer
        // holder's, before its own tag shows): it names nobody.
        {"tag-of-another-lock",
         [&](const QString &l) { plantLock(l, holderHere(deadPid), QDateTime::currentMSecsSinceEpoch() - 60000); },
         false},
        {"empty",
         [](const QString &l) {
             QFile f(l);
             f.open(QIODevice::WriteOnly);
         },
         false},
#ifdef Q_OS_UNIX // a link on Windows is a shortcut file, a lock like any other
        {"dangling-link", [this](const QString &l) { QFile::link(path(QStringLiteral("nowhere")), l); }, false},
#endif
        // Another computer, or another process table on this one (a Windows
        // program in another Wine prefix): its process cannot be looked up here.
        {"other-computer-gone",
         [&](const QString &l) {
             LockHolder h = holderHere(QCoreApplication::applicationPid());
             h.computer = "0123456789ab";
             plantLock(l, h);
         },
         false},
    };
    // Each in a folder of its own (what a change looks for beside its lock is
    // looked for once a stale time in a folder), the cases wait side by side.
    struct Outcome {
        bool ran = false;
        qint64 waited = 0;
    };
    const auto targetOf = [this](const Case &c) {
        return path(QString::fromLatin1(c.name) + QStringLiteral("/users.ini"));
    };
    std::vector<Outcome> outcomes(std::size(cases));
    std::vector<std::thread> waiters;
    for (size_t k = 0; k < std::size(cases); ++k) {
        if (!cases[k].madeHere)
            continue;
        QDir().mkpath(QFileInfo(targetOf(cases[k])).absolutePath());
        cases[k].make(targetOf(cases[k]) + QStringLiteral(".lock"));
        waiters.emplace_back([&o = outcomes[k], target = targetOf(cases[k])] {
            FileMemory memory;
            const QDateTime start = QDateTime::currentDateTimeUtc();
            withFileLock(target, memory, [&](FileChange &) { o.ran = true; });
            o.waited = elapsedSince(start);
        });
    }
    for (std::thread &t : waiters)
        t.join();
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case &c = cases[k];
        if (!c.madeHere)
            continue;
        SCOPED_TRACE(c.name);
        const QString lock = targetOf(c) + QStringLiteral(".lock");
        EXPECT_TRUE(outcomes[k].ran);
        if (c.atOnce)
            EXPECT_LT(outcomes[k].waited, 300);
        else
            EXPECT_GE(outcomes[k].waited, 300);
        EXPECT_FALSE(QFileInfo(lock).isSymLink() || QFile::exists(lock));
        EXPECT_EQ(tagsBeside(lock), QStringList()) << "a take-over or the next holder removes the tag";
    }
}

// A holder on another computer that keeps its lock fresh is never robbed,
// also when the computers share a machine id (cloned disk images).
TEST_F(FileLock, ALiveHolderElsewhereIsNeverRobbed)
{
    soonerGiveUp();
    LockHolder elsewhere = holderHere(QCoreApplication::applicationPid());
    elsewhere.computer = "0123456789ab";
    plantLock(lock(), elsewhere);
    std::atomic<bool> stop{false};
    std::thread holder([&] {
        while (!stop) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            setModifiedTime(lockTagPath(lock(), elsewhere), now);
            setModifiedTime(lock(), now);
            std::this_thread::sleep_for(50ms);
        }
    });
    bool ran = false;
    const QString message = messageOf([&] { withTargetLock([&](FileChange &) { ran = true; }); });
    stop = true;
    holder.join();
    EXPECT_TRUE(message.contains(QStringLiteral("занят"))) << message.toStdString();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(QFile::exists(lock()));
}

namespace {

// Counts each lock's tries while it stands (a removal lock's with its lock's),
// so that a test sees a wait that runs hot.
class TryCounter {
public:
    TryCounter()
    {
        setLockCreator([this](const QString &p, const QByteArray &content) {
            {
                const std::lock_guard<std::mutex> guard(mutex_);
                ++tries_[p.endsWith(QStringLiteral(".rmlock")) ? p.chopped(7) : p];
            }
            return realCreate(p, content);
        });
    }
    ~TryCounter() { setLockCreator({}); }
    TryCounter(const TryCounter &) = delete;
    TryCounter &operator=(const TryCounter &) = delete;
    int of(const QString &lock)
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        return tries_[lock];
    }

private:
    std::mutex mutex_;
    std::map<QString, int> tries_;
};

} // namespace

// A stale lock that cannot be removed, or an unreadable one that keeps
// changing, is reported within the give-up time with nothing written, and the
// wait pauses between tries all along.
TEST_F(FileLock, LocksThatCannotBeTakenOverAreReportedNeverSpunOn)
{
    soonerGiveUp();
    struct Case {
        const char *name;
        std::function<bool(const QString &)> make; // false: not possible here
        const char *message;
        std::function<void(const QString &)> undo;
    } cases[] = {
        {"directory", [](const QString &l) { return QDir().mkpath(l + QStringLiteral("/inside")); },
         "нельзя удалить: на его месте папка", [](const QString &l) { QDir(l).removeRecursively(); }},
        {"immutable",
         [](const QString &l) {
             QFile f(l);
             f.open(QIODevice::WriteOnly);
             f.close();
             return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), l}) == 0;
         },
         "нельзя удалить",
         [](const QString &l) {
             QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), l});
             QFile::remove(l);
         }},
        // Unreadable as a lock and touched all the time: no holder ever shows.
        {"unreadable-changing", [](const QString &l) { return QDir().mkpath(l); }, "занят",
         [](const QString &l) { QDir(l).removeRecursively(); }},
    };
    // Each in a folder of its own, the cases wait out the give-up time side by side.
    struct Outcome {
        bool made = false;
        bool ran = false;
        QString message;
        qint64 waited = 0;
    };
    const auto targetOf = [this](const Case &c) {
        return path(QString::fromLatin1(c.name) + QStringLiteral("/users.ini"));
    };
    const auto lockOf = [&](const Case &c) { return targetOf(c) + QStringLiteral(".lock"); };
    TryCounter tries;
    std::vector<Outcome> outcomes(std::size(cases));
    std::atomic<bool> stop{false};
    std::vector<std::thread> waiters, touchers;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case &c = cases[k];
        Outcome &o = outcomes[k];
        QDir().mkpath(QFileInfo(targetOf(c)).absolutePath());
        o.made = c.make(lockOf(c));
        if (!o.made) {
            std::fprintf(stderr, "%s: cannot be made here, skipped\n", c.name);
            continue;
        }
        if (std::string(c.name) == "unreadable-changing") {
            touchers.emplace_back([&stop, lock = lockOf(c)] {
                for (int n = 0; !stop; ++n) {
                    QDir(lock).mkdir(QString::number(n)); // the folder's time changes
                    std::this_thread::sleep_for(20ms);
                }
            });
        }
        waiters.emplace_back([&o, target = targetOf(c)] {
            FileMemory memory;
            const QDateTime start = QDateTime::currentDateTimeUtc();
            o.message = messageOf([&] { withFileLock(target, memory, [&](FileChange &) { o.ran = true; }); });
            o.waited = elapsedSince(start);
        });
    }
    for (std::thread &t : waiters)
        t.join();
    stop = true;
    for (std::thread &t : touchers)
        t.join();
    const qint64 giveUp = lockTimings().giveUpAfter.count();
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case &c = cases[k];
        const Outcome &o = outcomes[k];
        SCOPED_TRACE(c.name);
        c.undo(lockOf(c));
        if (!o.made)
            continue;
        EXPECT_FALSE(o.ran);
        EXPECT_TRUE(o.message.contains(QString::fromUtf8(c.message))) << o.message.toStdString();
        EXPECT_GE(o.waited, giveUp);
        EXPECT_LT(o.waited, giveUp + 2500);
        // Every try pauses at least the shortest pause (4 ms): a spinning wait tries thousands of times.
        EXPECT_LE(tries.of(lockOf(c)), giveUp / 4 + 10);
    }
}

// A stale .rmlock (a taker that crashed) beside an empty lock (a holder that
// crashed before writing it): both are waited out together, in one stale time.
TEST_F(FileLock, AnEmptyLockBesideALeftRemovalLockCostsTheStaleTimeOnce)
{
    LockTimings t = lockTimings();
    t.staleAfter = 600ms;
    t.giveUpAfter = 5000ms;
    setLockTimings(t);
    QFile(lock()).open(QIODevice::WriteOnly);
    {
        QFile rm(lock() + QStringLiteral(".rmlock"));
        ASSERT_TRUE(rm.open(QIODevice::WriteOnly));
        rm.write(holderLine(QCoreApplication::applicationPid(), "another-pc", "another-boot"));
    }
    const QDateTime start = QDateTime::currentDateTimeUtc();
    bool ran = false;
    withTargetLock([&](FileChange &) { ran = true; });
    const qint64 waited = elapsedSince(start);
    EXPECT_TRUE(ran);
    EXPECT_GE(waited, 600);
    EXPECT_LT(waited, 1100); // twice the stale time is what it cost before
    EXPECT_FALSE(QFile::exists(lock() + QStringLiteral(".rmlock")));
}

namespace {

// Stops or resumes another program. Windows has no such signal: there the
// holder only waits for its "go", which is all the lock can see of it anyway.
void freezeProgram([[maybe_unused]] qint64 pid, [[maybe_unused]] bool frozen)
{
#ifndef Q_OS_WIN
    ::kill(static_cast<pid_t>(pid), frozen ? SIGSTOP : SIGCONT);
#endif
}

// A program holding the lock of a file, frozen (SIGSTOP) in its change
// between reading the file and writing it; host: its lock names that computer.
class FrozenHolder {
public:
    FrozenHolder(const QString &file, const QByteArray &section, const QByteArray &host)
    {
        QStringList args{QStringLiteral("hold"), file, QString::fromLatin1(section)};
        if (!host.isEmpty())
            args.append(QString::fromLatin1(host));
        process_.start(QStringLiteral(INI_WRITER_CHILD), args);
        ready_ = process_.waitForReadyRead(10000) && process_.readLine().trimmed() == "read";
        if (ready_)
            freezeProgram(process_.processId(), true);
    }
    ~FrozenHolder()
    {
        process_.kill();
        process_.waitForFinished();
    }
    bool ready() const { return ready_; }
    // Resumes it; it then writes what it was about to write.
    void resume()
    {
        freezeProgram(process_.processId(), false);
        process_.write("go\n");
        process_.waitForBytesWritten(5000);
    }
    // Its last line once it has ended ("attempts N"), or its error.
    QByteArray finish()
    {
        process_.waitForFinished(20000);
        return (process_.readAllStandardOutput() + process_.readAllStandardError()).trimmed();
    }

private:
    QProcess process_;
    bool ready_ = false;
};

} // namespace

// Frozen past the stale time, a holder on this computer keeps its lock: the
// other program waits for it. One named as another computer is robbed, and
// on waking finds out before it writes and does its change again. Either way
// both changes are in the file.
TEST_F(FileLock, AFrozenHolderLosesNothing)
{
    for (const QByteArray &host : {QByteArray(), QByteArray("another-pc")}) {
        SCOPED_TRACE(host.isEmpty() ? "this computer" : "another computer");
        QFile::remove(target());
        FrozenHolder frozen(target(), "frozen", host);
        ASSERT_TRUE(frozen.ready());
        bool resumed = false;
        setLockWaitHook([&](const LockWait &w) {
            // Twice the stale time and still waiting: the frozen holder here was not robbed.
            if (!resumed && w.waited >= 2 * lockTimings().staleAfter) {
                resumed = true;
                frozen.resume();
            }
        });
        withTargetLock([&](FileChange &change) {
            QByteArray content = readIniFile(change, target());
            iniSetValue(content, "waiter", "v", "1");
            replaceIniFile(change, target(), content);
        });
        setLockWaitHook({});
        EXPECT_EQ(resumed, host.isEmpty()); // elsewhere: taken over after the stale time
        if (!resumed)
            frozen.resume();
        EXPECT_EQ(frozen.finish(), host.isEmpty() ? "attempts 1" : "attempts 2");
        const QByteArray content = readFile(QStringLiteral("users.ini"));
        EXPECT_TRUE(iniHasSection(content, "frozen")) << content.constData();
        EXPECT_TRUE(iniHasSection(content, "waiter")) << content.constData();
    }
}

// Copies of a file that a writer killed before its rename left beside it are
// removed at the next change under the file's lock once older than the stale
// time; anything else stays, and nothing is removed without the lock.
TEST_F(FileLock, LeftCopiesAreRemovedUnderTheLock)
{
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-60);
    const auto make = [&](const QString &name, const QDateTime &time) {
        writeFile(name, "copy");
        QFile f(path(name));
        f.open(QIODevice::ReadWrite);
        f.setFileTime(time, QFileDevice::FileModificationTime);
    };
    make(QStringLiteral("users.ini.Ab3xZ9"), old);
    make(QStringLiteral("users.ini.young1"), QDateTime::currentDateTimeUtc());
    make(QStringLiteral("users.ini.bak"), old);
    make(QStringLiteral("users.ini.a-b_c1"), old);
    make(QStringLiteral("other.ini.Ab3xZ9"), old);
    replaceFile(target(), "unlocked");
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("users.ini.Ab3xZ9"))));
    withTargetLock([&](FileChange &change) { change.replace(target(), "locked"); });
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("users.ini.Ab3xZ9"))));
    for (const char *kept : {"users.ini.young1", "users.ini.bak", "users.ini.a-b_c1", "other.ini.Ab3xZ9"})
        EXPECT_TRUE(QFile::exists(path(QString::fromLatin1(kept)))) << kept;
}

// A holder whose lock was taken from it while it worked (judged stale during a
// long pause) leaves the new holder's lock standing when it finishes, also
// when its change fails.
TEST_F(FileLock, ALockNeverRemovesAnotherHoldersLock)
{
    const QByteArray other = holderLine(QCoreApplication::applicationPid(), "another-pc", "another-boot");
    const auto takenOver = [&] {
        QFile::remove(lock());
        QFile f(lock());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        f.write(other);
    };
    struct Case {
        const char *name;
        bool changeFails;
    } cases[] = {{"change-returns", false}, {"change-raises", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lock());
        const QString message = messageOf([&] {
            withTargetLock([&](FileChange &) {
                takenOver();
                if (c.changeFails)
                    raise(QStringLiteral("failed"));
            });
        });
        EXPECT_EQ(message, c.changeFails ? QStringLiteral("failed") : QString());
        QFile f(lock());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), other);
    }
    // Its own lock it does remove, also after a failed change.
    QFile::remove(lock());
    messageOf([&] { withTargetLock([](FileChange &) { raise(QStringLiteral("failed")); }); });
    EXPECT_FALSE(QFile::exists(lock()));
}

// A waiter that judged a lock stale and finds it replaced by the time it may
// remove it (another waiter took it over first) leaves the new lock alone.
TEST_F(FileLock, ATakeOverNeverRemovesTheLockThatReplacedTheStaleOne)
{
    const qint64 deadPid = goneProgramId();
    ASSERT_GT(deadPid, 0);
    plantLock(lock(), holderHere(deadPid));
    const QByteArray fresh = holderLine(QCoreApplication::applicationPid(), "another-pc", "another-boot");
    bool replaced = false;
    std::optional<bool> freshStoodAfterTakeOver;
    setLockCreator([&](const QString &p, const QByteArray &c) {
        if (p.endsWith(QStringLiteral(".rmlock")) && !replaced) {
            replaced = true; // the other waiter wins the race in between
            QFile::remove(lock());
            QFile f(lock());
            f.open(QIODevice::WriteOnly | QIODevice::NewOnly);
            f.write(fresh);
        } else if (p == lock() && replaced && !freshStoodAfterTakeOver) {
            QFile f(lock());
            freshStoodAfterTakeOver = f.open(QIODevice::ReadOnly) && f.readAll() == fresh;
        }
        return realCreate(p, c);
    });
    withTargetLock([](FileChange &) {});
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(freshStoodAfterTakeOver.has_value());
    EXPECT_TRUE(*freshStoodAfterTakeOver);
}
