#include "platform/filelock.h"
#include "platform/system.h"

#include "platform/error.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSysInfo>

#include <atomic>
#include <optional>
#include <thread>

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
    QString target() const { return path(QStringLiteral("users.ini")); }
    QString lock() const { return target() + QStringLiteral(".lock"); }

private:
    LockTimings saved_;
};

bool realCreate(const QString &lockPath, const QByteArray &content)
{
    QFile f(lockPath);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(content) == content.size();
}

QByteArray holderLine(qint64 pid, const QByteArray &host, const QByteArray &boot)
{
    return QByteArray::number(pid) + "\nlarendo\n" + host + '\n' + QSysInfo::machineUniqueId() + '\n' + boot + "\ntoken\n";
}

} // namespace

// A file system that answers the creation of a lock with an error other than
// "exists" (a network share's EPERM to the loser of a race): the change waits
// and never runs unlocked.
TEST_F(FileLock, CreationErrorsAreWaitedOutNeverRunUnlocked)
{
    int tries = 0;
    setLockCreator([&](const QString &p, const QByteArray &c) { return ++tries > 5 && realCreate(p, c); });
    QList<LockWait> waits;
    setLockWaitHook([&](const LockWait &w) { waits.append(w); });
    bool lockedWhileRunning = false;
    withFileLock(target(), [&] { lockedWhileRunning = QFile::exists(lock()); });
    EXPECT_TRUE(lockedWhileRunning);
    EXPECT_EQ(tries, 6);
    EXPECT_FALSE(QFile::exists(lock()));
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_TRUE(waits.back().finished);

    // A folder that refuses every lock while none stands there: the write's own error.
    setLockCreator([](const QString &, const QByteArray &) { return false; });
    bool ran = false;
    EXPECT_EQ(messageOf([&] { withFileLock(target(), [&] { ran = true; }); }), QStringLiteral("Unable to write to ") + target());
    EXPECT_FALSE(ran);
}

TEST_F(FileLock, NoLockInAMissingFolderIsTheWritesOwnError)
{
    const QString file = path(QStringLiteral("missing/users.ini"));
    bool ran = false;
    EXPECT_EQ(messageOf([&] { withFileLock(file, [&] { ran = true; }); }), QStringLiteral("Unable to write to ") + file);
    EXPECT_FALSE(ran);
}

// Locks that no live program holds are taken over: at once when their holder
// ran here and is gone, after the stale time when nothing tells.
TEST_F(FileLock, LeftOverLocksAreTakenOver)
{
    QProcess gone;
#ifdef Q_OS_WIN
    gone.start(QStringLiteral("cmd.exe"), {QStringLiteral("/c"), QStringLiteral("exit")});
#else
    gone.start(QStringLiteral("true"));
#endif
    ASSERT_TRUE(gone.waitForFinished());
    const qint64 deadPid = gone.processId() > 0 ? gone.processId() : 999999;
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        bool atOnce;
    } cases[] = {
        {"dead-program-here", [&](const QString &l) {
             QFile f(l);
             f.open(QIODevice::WriteOnly);
             f.write(holderLine(deadPid, QSysInfo::machineHostName().toUtf8(), bootId()));
         }, true},
        {"empty", [](const QString &l) { QFile f(l); f.open(QIODevice::WriteOnly); }, false},
#ifdef Q_OS_UNIX // a link on Windows is a shortcut file, a lock like any other
        {"dangling-link", [this](const QString &l) { QFile::link(path(QStringLiteral("nowhere")), l); }, false},
#endif
        {"other-computer-gone", [&](const QString &l) {
             QFile f(l);
             f.open(QIODevice::WriteOnly);
             f.write(holderLine(QCoreApplication::applicationPid(), "another-pc", "another-boot"));
         }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make(lock());
        const QDateTime start = QDateTime::currentDateTimeUtc();
        bool ran = false;
        withFileLock(target(), [&] { ran = true; });
        EXPECT_TRUE(ran);
        const qint64 waited = start.msecsTo(QDateTime::currentDateTimeUtc());
        if (c.atOnce)
            EXPECT_LT(waited, 300);
        else
            EXPECT_GE(waited, 300);
        EXPECT_FALSE(QFileInfo(lock()).isSymLink() || QFile::exists(lock()));
    }
}

// A holder on another computer that keeps its lock fresh is never robbed,
// also when the computers share a machine id (cloned disk images).
TEST_F(FileLock, ALiveHolderElsewhereIsNeverRobbed)
{
    {
        QFile f(lock());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(holderLine(QCoreApplication::applicationPid(), "another-pc", "another-boot"));
    }
    std::atomic<bool> stop{false};
    std::thread holder([&] {
        while (!stop) {
            QFile f(lock());
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
            std::this_thread::sleep_for(50ms);
        }
    });
    bool ran = false;
    const QString message = messageOf([&] { withFileLock(target(), [&] { ran = true; }); });
    stop = true;
    holder.join();
    EXPECT_TRUE(message.contains(QStringLiteral("занят"))) << message.toStdString();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(QFile::exists(lock()));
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
            withFileLock(target(), [&] {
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
    messageOf([&] { withFileLock(target(), [] { raise(QStringLiteral("failed")); }); });
    EXPECT_FALSE(QFile::exists(lock()));
}

// A waiter that judged a lock stale and finds it replaced by the time it may
// remove it (another waiter took it over first) leaves the new lock alone.
TEST_F(FileLock, ATakeOverNeverRemovesTheLockThatReplacedTheStaleOne)
{
    QProcess gone;
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForFinished());
    {
        QFile f(lock());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(holderLine(gone.processId() > 0 ? gone.processId() : 999999, QSysInfo::machineHostName().toUtf8(),
                           QSysInfo::bootUniqueId()));
    }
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
    withFileLock(target(), [] {});
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(freshStoodAfterTakeOver.has_value());
    EXPECT_TRUE(*freshStoodAfterTakeOver);
}
