#pragma once
// Serialises read-change-write of a shared file between programs, also on a
// shared drive that several computers of a class use at once: a lock file
// beside it ("<file>.lock", in the layout older versions of the program read)
// and a name tag beside that ("<file>.lock.<computer>-<pid>-<start>-<token>")
// whose modification time the holder keeps equal to the lock's.
//
// Waiters never open either: a file server answers an open of a file another
// computer holds (or is just deleting) late or never. They judge from the
// lock's size and time, as the server tells them, and from the folder's
// listing, which names the holder. They try again in short jittered steps, so
// nobody overtakes by luck of a shorter sleep. A lock is taken over when it
// is stale: at once when its holder ran on this computer (same host name and
// same process table) and is gone; otherwise (another computer, a lock
// without its tag, a dangling link) when it has not changed for the stale
// time while we watched. A running holder on this computer is never taken
// over, however long it takes; one on another computer keeps its lock fresh
// while it works. A holder that was frozen past the stale time (a suspended
// laptop, a paused virtual machine) and robbed finds out before it replaces a
// file: its change is dropped and done again under a fresh lock. No change
// ever runs without the lock.
#include "system.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace larendo::platform {

// Runs change while holding the lock of fullPath. Raises "Unable to write to
// <fullPath>" when no lock can be made in that folder at all (missing,
// read-only, or refusing every try while no lock stands there), and a Russian
// message when the lock has not changed hands for the give-up time ("busy", or
// naming a stale lock that cannot be removed and why); change has not run
// then. change may run more than once (see above): it reads what it changes
// afresh each time.
void withFileLock(const QString &fullPath, const std::function<void()> &change);

// For the file layer while a change runs under a lock on this thread; no-ops
// otherwise. noteFileRead records the file a change read (read: the file as
// it was opened, not present when there was none) and its bytes: the whole
// file, or (inPart) the rest taken from what the program knew of it, in which
// case the change may write it only in place (readInPartWithLock tells).
// beginFileChange is true the first time the change is about to replace a
// file. confirmLockHeld, just before a file is replaced or appended to, drops
// the change (to be done again under a fresh lock) when the lock is no longer
// this change's or the file is not the one it read; noteFileWritten records
// what the change wrote. contentKnownWithLock is the file's content as the
// change last read or wrote it, when it did; lastKnownContent what this
// program last read whole or wrote of it under any earlier lock too.
// redoChange drops the change and what is known of the file, to be done again
// at once under the same lock on the file read whole.
void noteFileRead(const QString &fullPath, const FileStamp &read, const QByteArray &content, bool inPart = false);
bool beginFileChange(const QString &fullPath);
void confirmLockHeld(const QString &fullPath);
void noteFileWritten(const QString &fullPath, const QByteArray &content);
std::optional<QByteArray> contentKnownWithLock(const QString &fullPath);
std::optional<QByteArray> lastKnownContent(const QString &fullPath);
bool readInPartWithLock(const QString &fullPath);
[[noreturn]] void redoChange(const QString &fullPath);
// A replacement's rename is durable once its folder is synced. Under a lock
// the folder is synced once after the change, when the lock is let go and
// before withFileLock returns: true then. Without a lock false: the caller
// syncs at once.
bool syncFolderWhenChangeEnds(const QString &fullPath);
// The entries beside fullPath named "<its name>.*", as listed when the lock
// this change runs under was taken, when the lock is fullPath's own: a change
// lists its folder once. None for a file of that folder when this change does
// not look for leftovers there (a program looks once per stale time). nullopt
// otherwise.
std::optional<QList<FolderEntry>> entriesListedWithLock(const QString &fullPath);

// What a wait looks like to whoever shows it: called between tries while the
// lock is busy, and once with finished set when a wait that called it ends.
struct LockWait {
    std::chrono::milliseconds waited{0};        // since the wait began
    std::chrono::milliseconds sinceProgress{0}; // since the lock last changed hands
    bool finished = false;
};
using LockWaitHook = std::function<void(const LockWait &)>;
void setLockWaitHook(LockWaitHook hook); // empty: wait silently

// Times of the lock, in one place.
struct LockTimings {
    std::chrono::milliseconds staleAfter{30000};  // unchanged this long: left by a crash
    std::chrono::milliseconds giveUpAfter{60000}; // no change of hands this long: report
    // No lock made and none there this long: the folder refuses. An SMB
    // server may refuse a new lock for a while after the last one was
    // removed, while a client still has it open: seconds on a busy server.
    std::chrono::milliseconds failingAfter{10000};
    std::chrono::milliseconds refreshEvery{5000}; // a holder touches its lock this often
    std::chrono::milliseconds tryMin{4};          // a busy lock is tried again after
    std::chrono::milliseconds tryMax{16};         // a random pause within [tryMin, tryMax]
    // A replacement that another program's open file blocks is tried this long.
    std::chrono::milliseconds replaceFor{10000};
};
void setLockTimings(const LockTimings &timings); // for tests
LockTimings lockTimings();

// Creates the lock file exclusively with content; false when it could not be
// made for any reason. Replaceable so a test can inject a failing file system.
using LockCreator = std::function<bool(const QString &lockPath, const QByteArray &content)>;
void setLockCreator(LockCreator creator); // empty restores the real one
bool createLockFile(const QString &lockPath, const QByteArray &content);

// Who holds a lock, as its name tag shows it.
struct LockHolder {
    QByteArray computer; // the host name and process table, hashed
    qint64 pid = 0;
    QByteArray start; // when the process started (processStart), empty when untold
    QByteArray token; // this holding of the lock
};
// This program, with token: what its locks show.
LockHolder lockHolderHere(const QByteArray &token);
// The name tag's path of a lock held by holder.
QString lockTagPath(const QString &lockPath, const LockHolder &holder);
// For tests: the host name this program's locks give, as a program of another
// computer would (empty: the system's).
void setLockHostName(const QByteArray &host);

} // namespace larendo::platform
