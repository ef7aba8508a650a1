#include "platform/wholefile.h"

#include "platform/codec.h"
#include "platform/error.h"
#include "platform/filelock.h"
#include "platform/inifile.h"
#include "platform/system.h"
#include "platform/textfile.h"
#include "support/tempdir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <QDir>

#include <windows.h>
#endif

using namespace larendo::platform;

class WholeFile : public InTempDir {
protected:
    // A change of file under its lock.
    void withLockOf(const QString &file, const RepeatableChange &change) { withFileLock(file, memory_, change); }
    void append(const QString &file, const QByteArray &line)
    {
        withLockOf(file, [&](FileChange &change) { appendLine(change, file, line); });
    }

private:
    FileMemory memory_;
};

namespace {

std::optional<QByteArray> valueIn(const QString &file, const QByteArray &section, const QByteArray &key)
{
    return iniValue(readIniContent(file), section, key);
}

} // namespace

// Whatever stands in the place of a data file, only a regular file of a sane
// size is read: the others give an error naming the file, and nothing changes.
TEST_F(WholeFile, HostileFilesAreRefusedAndLeftAlone)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        const char *reason;
    } cases[] = {
#ifdef Q_OS_UNIX
        {"device", [](const QString &p) { QFile::link(QStringLiteral("/dev/zero"), p); }, "не обычный файл"},
        {"fifo", [](const QString &p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, "не обычный файл"},
#endif
        {"folder", [](const QString &p) { QDir().mkdir(p); }, "не обычный файл"},
        {"over-the-limit",
         [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.resize(kDataFileLimit + 1); // sparse: no disk is filled
         },
         "больше допустимых 64 МБ"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("f-") + QString::fromLatin1(c.name));
        c.make(file);
        const QFileInfo before(file);
        const QStringList messages{
            messageOf([&] { readIniContent(file); }),
            messageOf([&] { writeIniValue(file, "s", "k", "v"); }),
            messageOf([&] { loadLines(file); }),
            messageOf([&] { readWholeFile(file); }),
        };
        for (const QString &m : messages) {
            EXPECT_TRUE(m.contains(file)) << m.toStdString();
            EXPECT_TRUE(m.contains(QString::fromUtf8(c.reason), Qt::CaseInsensitive)) << m.toStdString();
        }
        const QFileInfo after(file);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.size(), before.size());
    }
#ifdef Q_OS_UNIX
    // Nor is a log appended to a device.
    QFile::link(QStringLiteral("/dev/full"), path(QStringLiteral("log")));
    EXPECT_TRUE(
        messageOf([&] { append(path(QStringLiteral("log")), "x"); }).contains(QStringLiteral("не обычный файл")));
#endif
}

#ifdef Q_OS_UNIX // a file size limit and the folder's mode and group exist on POSIX systems only
TEST_F(WholeFile, AFailedAppendLeavesTheLogAsItWas)
{
    const QString log = path(QStringLiteral("log.txt"));
    append(log, "first");
    // A file size limit stands for a full disk: the write stops part way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 20;
    // Once the lock is made, which the limit would refuse.
    const QString message = messageOf([&] {
        withLockOf(log, [&](FileChange &change) {
            setrlimit(RLIMIT_FSIZE, &small);
            const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &saved); });
            appendLine(change, log, QByteArray(100, 'x'));
        });
    });
    EXPECT_EQ(message, QStringLiteral("I/O error"));
    append(log, "next");
    EXPECT_EQ(readFile(QStringLiteral("log.txt")), QByteArray("first\r\nnext\r\n"));
}

TEST_F(WholeFile, FilesOfASharedFolderAreWritableByItsGroup)
{
    const mode_t savedMask = ::umask(022);
    const QByteArray folder = QFile::encodeName(dir());
    ::chmod(folder.constData(), 02775);

    const QString created = path(QStringLiteral("users"));
    saveText(created, "a\r\n");
    append(path(QStringLiteral("log.txt")), "x");
    for (const QString &file : {created, path(QStringLiteral("log.txt"))}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0664u) << file.toStdString();
    }

    // A replacement keeps what the file had, mode and group.
    const QByteArray existing = QFile::encodeName(path(QStringLiteral("users.ini")));
    writeIniValue(path(QStringLiteral("users.ini")), "s", "k", "1");
    ::chmod(existing.constData(), 0640);
    const gid_t group = 100;
    if (::chown(existing.constData(), static_cast<uid_t>(-1), group) == 0) {
        writeIniValue(path(QStringLiteral("users.ini")), "s", "k", "2");
        struct stat st {};
        ASSERT_EQ(::stat(existing.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_gid, group);
    }
    ::umask(savedMask);
}
#endif

// The writer owns the replacement, so a read-only owner bit would lock it out
// of its own next save (a course copied read-only, then given g+rw for a class):
// the owner gets read and write, the group's and others' bits stay.
// File modes are a POSIX matter: Windows has only the read-only attribute,
// and a read-only file refuses a write there as it does here.
#ifdef Q_OS_UNIX
TEST_F(WholeFile, ReplacementIsAlwaysWritableByItsOwner)
{
    const mode_t savedMask = ::umask(0277); // even a mask that takes the owner's write away
    const QString file = path(QStringLiteral("users.ini"));
    const QByteArray name = QFile::encodeName(file);
    const struct {
        mode_t before, after;
    } cases[] = {{0444, 0644}, {0464, 0664}, {0400, 0600}, {0604, 0604}, {0660, 0660}, {0755, 0755}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        writeIniValue(file, "s", "k", "1");
        ASSERT_EQ(::chmod(name.constData(), c.before), 0);
        writeIniValue(file, "s", "k", "2");
        struct stat st {};
        ASSERT_EQ(::stat(name.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
    }
    QFile::remove(file);
    saveText(file, "a\r\n"); // a new file, too
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0600, 0600u);
    ::umask(savedMask);
}
#endif

namespace {

// Short retry times for the tests, restored afterwards.
class Replacing : public WholeFile {
protected:
    void SetUp() override
    {
        WholeFile::SetUp();
        saved_ = lockTimings();
    }
    void TearDown() override
    {
        setLockTimings(saved_);
        WholeFile::TearDown();
    }
    void retryFor(std::chrono::milliseconds span)
    {
        LockTimings t = saved_;
        t.replaceFor = span;
        setLockTimings(t);
    }

private:
    LockTimings saved_;
};

// A save of users.ini the way registration makes it: read, change, replace, under the lock.
void saveUnderLock(const QString &file, const QByteArray &value)
{
    FileMemory memory;
    withFileLock(file, memory, [&](FileChange &change) {
        QByteArray content = readIniFile(change, file);
        iniSetValue(content, "s", "k", value);
        replaceIniFile(change, file, content);
    });
}

} // namespace

// This program's readers hold a file for a moment and share its removal: a
// save that meets one (Windows refuses a rename over a file that is open)
// goes through once it is tried again.
TEST_F(Replacing, ReadersOfThisProgramNeverMakeASaveFail)
{
    retryFor(std::chrono::milliseconds(2000));
    const QString file = path(QStringLiteral("users.ini"));
    writeIniValue(file, "s", "k", "0");
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            readDataFile(file);
            std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the readers' pace, a busy class's
        }
    });
    QString message;
    // Two saves of the same length (written in place), then one of another (replaced).
    for (int n = 1; n <= 200 && message.isEmpty(); ++n)
        message = messageOf([&] { saveUnderLock(file, QByteArray::number(n) + QByteArray(n % 4 / 2, '.')); });
    stop = true;
    reader.join();
    EXPECT_EQ(message, QString());
    EXPECT_EQ(valueIn(file, "s", "k"), "200");
}

// A change of a few bytes within one block of 512, or lines added at the end
// within it, is written in place (the file stays the same file); any other
// replaces the file whole.
// Either way the file holds what the change wrote and no copy is left.
TEST_F(Replacing, AFewBytesChangedOrAddedAreWrittenInPlaceAnyOtherChangeReplacesTheFile)
{
    const QString file = path(QStringLiteral("users.ini"));
    const QByteArray filler = QByteArray(500, 'f');
    struct Case {
        const char *name;
        QByteArray before, after;
        bool inPlace;
    } cases[] = {
        {"a grade", "[s]\r\ntest1=;\r\ntest2=;\r\n", "[s]\r\ntest1=>\r\ntest2=:\r\n", true},
        {"longer", "[s]\r\nruns=9\r\n", "[s]\r\nruns=10\r\n", false},
        {"a section added", "[s]\r\na=1\r\n", "[s]\r\na=1\r\n[t]\r\nb=2\r\n", true},
        {"a section added across two blocks", "[s]\r\na=" + filler + "\r\n",
         "[s]\r\na=" + filler + "\r\n[t]\r\nb=2\r\n", false},
        {"across two blocks", "[s]\r\na=1\r\n" + filler + "\r\nb=1\r\n", "[s]\r\na=2\r\n" + filler + "\r\nb=2\r\n",
         false},
        {"a line break", "[s]\r\na=1\r\nb=1\r\n", "[s]\r\na=1xxb=1\r\n", false},
        {"nothing", "[s]\r\na=1\r\n", "[s]\r\na=1\r\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("users.ini"), c.before);
        const FileStamp was = freshStamp(file);
        withLockOf(file, [&](FileChange &change) {
            readIniFile(change, file);
            replaceIniFile(change, file, c.after);
        });
        EXPECT_EQ(readFile(QStringLiteral("users.ini")), c.after);
        if (was.inode != 0) { // the system tells which file it is
            EXPECT_EQ(freshStamp(file).inode == was.inode, c.inPlace);
        }
        EXPECT_EQ(QDir(dir()).entryList({QStringLiteral("users.ini.*")}, QDir::Files), QStringList());
    }
}

// A change of one section of a file this program read under an earlier lock
// reads that section alone where it still stands, and another program's
// change elsewhere in the file stays: written in place, or, when it cannot be
// (a value that grows), by running the change again on the file read whole.
TEST_F(Replacing, AChangeOfOneSectionReadsItAloneAndRunsAgainWhenItCannotBeWrittenInPlace)
{
    const QString file = path(QStringLiteral("users.ini"));
    struct Case {
        const char *name;
        QByteArray other; // the file as another program leaves it after this program's last change
        QByteArray value; // b's k afterwards
        int runs;
        bool readInPart; // the first run got b's section alone
    } cases[] = {
        {"same length", "[a]\r\nk=2\r\n[b]\r\nk=1\r\n", "5", 1, true},
        {"longer", "[a]\r\nk=2\r\n[b]\r\nk=1\r\n", "55", 2, true},
        {"section moved", "[a]\r\nk=22\r\n[b]\r\nk=1\r\n", "5", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("users.ini"), "[a]\r\nk=1\r\n[b]\r\nk=1\r\n");
        FileMemory memory;
        withFileLock(file, memory, [&](FileChange &change) { readIniFile(change, file); });
        writeFile(QStringLiteral("users.ini"), c.other);
        int runs = 0;
        bool readInPart = false;
        withFileLock(file, memory, [&](FileChange &change) {
            QByteArray content = readIniFileForSection(change, file, "b");
            if (++runs == 1)
                readInPart = content != c.other; // what the program knew of a's section, not what stands there
            iniSetValue(content, "b", "k", c.value);
            replaceIniFile(change, file, content);
        });
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(readInPart, c.readInPart);
        EXPECT_EQ(valueIn(file, "a", "k"), iniValue(c.other, "a", "k"));
        EXPECT_EQ(valueIn(file, "b", "k"), c.value);
    }
}

// A file another program changed between the change's reading and its writing
// (one that takes no lock): the change is done again on what it wrote, in
// place or whole, and both changes stay.
TEST_F(Replacing, AFileChangedUnderTheChangeIsReadAgain)
{
    const QString file = path(QStringLiteral("users.ini"));
    for (const QByteArray &value : {QByteArray("2"), QByteArray("22")}) {
        SCOPED_TRACE(value.constData());
        writeFile(QStringLiteral("users.ini"), "[a]\r\nk=1\r\n[b]\r\nk=1\r\n");
        setModifiedTime(file, QDateTime::currentMSecsSinceEpoch() - 60000); // the other write then shows
        int runs = 0;
        withLockOf(file, [&](FileChange &change) {
            QByteArray content = readIniFile(change, file);
            if (++runs == 1) {
                QFile other(file);
                ASSERT_TRUE(other.open(QIODevice::WriteOnly));
                other.write("[a]\r\nk=1\r\n[b]\r\nk=3\r\n");
            }
            iniSetValue(content, "a", "k", value);
            replaceIniFile(change, file, content);
        });
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(valueIn(file, "a", "k"), value);
        EXPECT_EQ(valueIn(file, "b", "k"), "3");
    }
}

// A reader that does not share the removal (an older version of the
// program, an antivirus) blocks a rename over the file on Windows while it
// reads. A save without a lock (replaceFile) waits for it, and one held past
// the retry time is reported as such, with nothing written; a change under
// the lock writes the file through its own handle instead, since the reader
// shares writing. Elsewhere nothing blocks.
TEST_F(Replacing, AnUnsharedReaderDelaysASaveWithoutALockAndIsNamedWhenItLasts)
{
    const QString file = path(QStringLiteral("users.ini"));
    writeIniValue(file, "s", "k", "0");
    const auto withoutLock = [&](const QByteArray &value) {
        QByteArray content = readIniContent(file);
        iniSetValue(content, "s", "k", value);
        replaceFile(file, content);
    };
    struct Case {
        const char *name;
        std::function<void(const QByteArray &value)> save;
        std::chrono::milliseconds held; // how long the reader keeps the file open
        bool saved;
    } cases[] = {
        {"lets-go", withoutLock, std::chrono::milliseconds(200), true},
#ifdef Q_OS_WIN
        {"holds-on", withoutLock, std::chrono::milliseconds(3000), false},
#else
        {"holds-on", withoutLock, std::chrono::milliseconds(3000), true},
#endif
        {"holds-on-under-lock", [&](const QByteArray &value) { saveUnderLock(file, value); },
         std::chrono::milliseconds(3000), true},
    };
    retryFor(std::chrono::milliseconds(1000));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile reader(file); // Qt's own way of reading: no sharing of removal
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        // The reader reads for its own time, or until the save is over where nothing blocks it.
        std::mutex m;
        std::condition_variable saveOver;
        bool over = false;
        std::thread letGo([&] {
            std::unique_lock lock(m);
            saveOver.wait_for(lock, c.held, [&] { return over; });
            reader.close();
        });
        const QString message = messageOf([&] { c.save(c.name); });
        {
            const std::lock_guard lock(m);
            over = true;
        }
        saveOver.notify_one();
        letGo.join();
        if (c.saved) {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(valueIn(file, "s", "k"), c.name);
        } else {
            EXPECT_TRUE(message.contains(QStringLiteral("другая программа держит его открытым")))
                << message.toStdString();
            EXPECT_NE(valueIn(file, "s", "k"), c.name);
        }
    }
}

namespace {

// Another program around the changes of users.ini, as a test plays it.
class BesideAnotherProgram : public Replacing {
protected:
    void SetUp() override
    {
        Replacing::SetUp();
        file_ = path(QStringLiteral("users.ini"));
    }
    void TearDown() override
    {
        setWritePlay({});
        Replacing::TearDown();
    }
    // The other program holds users.ini open as played, and no other file.
    void play(std::function<PlayedWrite()> played)
    {
        setWritePlay([this, played = std::move(played)](const QString &fullPath) {
            return QFileInfo(fullPath) == QFileInfo(file_) ? played() : PlayedWrite::AsItIs;
        });
    }
    void replaceUnderLock(const QByteArray &content)
    {
        withLockOf(file_, [&](FileChange &change) {
            readIniFile(change, file_);
            replaceIniFile(change, file_, content);
        });
    }
    // Files beside users.ini that a change made: its journal, copies.
    QStringList leftBeside() const { return QDir(dir()).entryList({QStringLiteral("users.ini.*")}, QDir::Files); }

    QString file_;
};

const QByteArray kFiller(500, 'f');

// Changes of users.ini that a rename would write, and a grade written in place.
struct Change {
    const char *name;
    QByteArray before, after;
} const kChanges[] = {
    {"a grade", "[s]\r\ntest1=;\r\ntest2=;\r\n", "[s]\r\ntest1=>\r\ntest2=:\r\n"},
    {"a section added across two blocks", "[s]\r\na=" + kFiller + "\r\n", "[s]\r\na=" + kFiller + "\r\n[t]\r\nb=2\r\n"},
    {"a count grown by a digit", "[s]\r\nruns=9\r\n" + kFiller + "\r\n", "[s]\r\nruns=10\r\n" + kFiller + "\r\n"},
    {"a section removed", "[s]\r\na=1\r\n[t]\r\nb=" + kFiller + "\r\n", "[t]\r\nb=" + kFiller + "\r\n"},
};

} // namespace

// A program that holds users.ini open sharing writing (C's fopen does) makes a
// rename over it fail: the change is written over the file's own bytes then,
// the file stays the same file, and nothing is left beside it.
TEST_F(BesideAnotherProgram, AReaderSharingWritesGetsEveryChangeInPlace)
{
    play([] { return PlayedWrite::HeldSharingWrites; });
    for (const Change &c : kChanges) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("users.ini"), c.before);
        const FileStamp was = freshStamp(file_);
        EXPECT_EQ(messageOf([&] { replaceUnderLock(c.after); }), QString());
        EXPECT_EQ(readFile(QStringLiteral("users.ini")), c.after);
        if (was.inode != 0) {
            EXPECT_EQ(freshStamp(file_).inode, was.inode);
        }
        EXPECT_EQ(leftBeside(), QStringList());
    }
}

// A program that holds users.ini open denying writing (a spreadsheet program)
// keeps every change from it. The change lets the lock go while it waits, so
// that the others' changes go on meanwhile, and is written once the program
// lets go; one held past the wait is refused naming that cause, the file as
// it was.
TEST_F(BesideAnotherProgram, AReaderDenyingWritesIsWaitedForWithTheLockLetGo)
{
    for (const Change &c : kChanges) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("users.ini"), c.before);
        QFile::remove(path(QStringLiteral("users")));
        LockTimings t = lockTimings();
        t.heldOpenFor = std::chrono::seconds(10); // the other change ends the wait, not the clock
        t.heldOpenPause = std::chrono::milliseconds(5);
        setLockTimings(t);
        std::atomic<bool> othersDone{false};
        play([&] { return othersDone ? PlayedWrite::AsItIs : PlayedWrite::HeldDenyingWrites; });
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // while the first change waits
            const QString list = path(QStringLiteral("users"));
            withLockOf(file_, [&](FileChange &change) { appendLine(change, list, "student"); });
            othersDone = true;
        });
        EXPECT_EQ(messageOf([&] { replaceUnderLock(c.after); }), QString());
        other.join();
        EXPECT_EQ(readFile(QStringLiteral("users.ini")), c.after);
        EXPECT_EQ(readFile(QStringLiteral("users")), "student\r\n");

        writeFile(QStringLiteral("users.ini"), c.before);
        t.heldOpenFor = std::chrono::milliseconds(300);
        setLockTimings(t);
        play([] { return PlayedWrite::HeldDenyingWrites; });
        PlatformError refused{QString()};
        try {
            replaceUnderLock(c.after);
        } catch (const PlatformError &e) {
            refused = e;
        }
        EXPECT_EQ(refused.kind(), ErrorKind::HeldOpen);
        EXPECT_TRUE(refused.message().contains(QStringLiteral("другая программа держит его открытым")))
            << refused.message().toStdString();
        EXPECT_EQ(readFile(QStringLiteral("users.ini")), c.before);
        EXPECT_EQ(leftBeside(), QStringList());
        EXPECT_FALSE(QFileInfo::exists(file_ + QStringLiteral(".lock")));
    }
}

// A program that ends in the middle of writing a change over the file's own
// bytes leaves the file torn and the change's journal beside it. The next
// change of the file under its lock finishes the torn write first (also when
// a power cut kept some of its blocks from the disk), then makes its own. A
// journal cut short (its write never began) and one whose file another
// program has changed since (one that knows no journal) are dropped, the
// file left as they found it.
TEST_F(BesideAnotherProgram, AWriteEndedInTheMiddleIsFinishedByTheNextChange)
{
    const Change &shift = kChanges[2], &added = kChanges[1];
    struct Case {
        const char *name;
        const Change &change;
        std::function<void()> after; // what happens between the two programs
        QByteArray expected;         // users.ini before the next change's own
    } cases[] = {
        {"a count grown", shift, [] {}, shift.after},
        {"a section added", added, [] {}, added.after},
        {"blocks lost to a power cut", shift,
         [this] {
             QByteArray torn = readFile(QStringLiteral("users.ini"));
             torn.replace(torn.size() - 100, 100, QByteArray(100, '\0'));
             writeFile(QStringLiteral("users.ini"), torn);
         },
         shift.after},
        {"journal cut short", shift,
         [this] {
             writeFile(QStringLiteral("users.ini"), shift.before); // the file's bytes were never touched
             QByteArray journal = readFile(QStringLiteral("users.ini.journal"));
             writeFile(QStringLiteral("users.ini.journal"), journal.first(journal.size() - 30));
         },
         shift.before},
        {"changed since", shift, [this] { writeFile(QStringLiteral("users.ini"), "[o]\r\nk=1\r\n"); },
         "[o]\r\nk=1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("users.ini"), c.change.before);
        play([] { return PlayedWrite::CutShort; });
        bool crashed = false;
        try {
            replaceUnderLock(c.change.after);
        } catch (const PlayedCrash &) {
            crashed = true;
        }
        ASSERT_TRUE(crashed);
        ASSERT_NE(readFile(QStringLiteral("users.ini")), c.change.before);
        ASSERT_NE(readFile(QStringLiteral("users.ini")), c.change.after);
        ASSERT_TRUE(QFileInfo::exists(file_ + QStringLiteral(".journal")));
        c.after();
        setWritePlay({});
        withLockOf(file_, [&](FileChange &change) {
            QByteArray content = readIniFile(change, file_);
            EXPECT_EQ(content, c.expected);
            iniSetValue(content, "next", "k", "1");
            replaceIniFile(change, file_, content);
        });
        EXPECT_EQ(readFile(QStringLiteral("users.ini")), c.expected + "[next]\r\nk=1\r\n");
        EXPECT_EQ(leftBeside(), QStringList());
    }
}

#ifdef Q_OS_WIN
// Another Windows program holding users.ini open through a handle of its own,
// shared as it chooses: one that shares writing (C's fopen does) has every
// change in the file at once, and reads it through its handle; one that
// denies writing (a spreadsheet program) keeps every change out, and the
// change says so once its wait is over.
TEST_F(BesideAnotherProgram, AWindowsProgramsHandleIsSharedAsItChooses)
{
    struct Holder {
        const char *name;
        DWORD share;
        bool saved;
    } const holders[] = {
        {"read and write", FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"read, write and delete", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
        {"read only", FILE_SHARE_READ, false},
    };
    LockTimings t = lockTimings();
    t.heldOpenFor = std::chrono::milliseconds(300);
    setLockTimings(t);
    for (const Holder &h : holders) {
        for (const Change &c : kChanges) {
            SCOPED_TRACE(std::string(h.name) + ", " + c.name);
            writeFile(QStringLiteral("users.ini"), c.before);
            const HANDLE held = ::CreateFileW(QDir::toNativeSeparators(file_).toStdWString().c_str(), GENERIC_READ,
                                              h.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            const QString message = messageOf([&] { replaceUnderLock(c.after); });
            QByteArray seen(4096, '\0');
            DWORD n = 0;
            ::ReadFile(held, seen.data(), static_cast<DWORD>(seen.size()), &n, nullptr);
            ::CloseHandle(held);
            seen.truncate(n);
            if (h.saved) {
                EXPECT_EQ(message, QString());
                EXPECT_EQ(readFile(QStringLiteral("users.ini")), c.after);
                if (!(h.share & FILE_SHARE_DELETE)) { // no rename can replace it: its handle reads the change
                    EXPECT_EQ(seen, c.after);
                }
            } else {
                EXPECT_TRUE(message.contains(QStringLiteral("другая программа держит его открытым")))
                    << message.toStdString();
                EXPECT_EQ(readFile(QStringLiteral("users.ini")), c.before);
            }
            EXPECT_EQ(leftBeside(), QStringList());
        }
    }
}
#endif

TEST(Decoder, LargeTextsDecodeWhole)
{
    const QByteArray bytes(17 * 1024 * 1024 + 3, '\xFF'); // more than one piece of the decoder
    const QString text = fromAnsi(bytes);
    ASSERT_EQ(text.size(), bytes.size());
    EXPECT_EQ(text.back(), QChar(0x044F));
    EXPECT_EQ(text.count(QChar(0x044F)), bytes.size());
    EXPECT_EQ(fromAnsiLines({"a", ansi("я"), ""}), (QStringList{QStringLiteral("a"), QStringLiteral("я"), QString()}));
    EXPECT_TRUE(fromAnsiLines({}).isEmpty());
}
