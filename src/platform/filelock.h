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
// file: its change is dropped and done again under a fresh lock (filechange.h).
// No change ever runs without the lock.
#include "filechange.h"
#include "system.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace larendo::platform {

// Runs change while holding the lock of fullPath, handing it the FileChange
// through which it reads and writes; memory is what the program knows of the
// files from its earlier changes (what a change reads in part is checked
// against it), and keeps what this change reads whole and writes. Once the
// lock is let go, the folders of the files the change renamed are synced,
// before withFileLock returns. Raises "Unable to write to <fullPath>"
// (ErrorKind::NotWritten) when no lock can be made in that folder at all
// (missing, read-only, or refusing every try while no lock stands there), and
// a Russian message when the lock has not changed hands for the give-up time
// ("busy", or naming a stale lock that cannot be removed and why); change has
// not run then. A change that another program's open file keeps from writing
// (RedoChange::Cause::HeldOpen) lets the lock go, pauses and runs again, until
// LockTimings::heldOpenFor has passed since withFileLock began; then it raises
// ErrorKind::HeldOpen, naming the programs that hold the file where the system
// tells them, with nothing written. change may run more than once
// (RedoChange): it reads what it changes afresh each time.
void withFileLock(const QString &fullPath, FileMemory &memory, const RepeatableChange &change);

// What a wait looks like to whoever shows it: called between tries while the
// lock is busy, and while a change pauses for another program's open file;
// once with finished set when a wait that called it ends (the pauses of one
// change count as one wait, of their time together).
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
    // A replacement without a lock (replaceFile) that another program's open
    // file blocks is tried this long.
    std::chrono::milliseconds replaceFor{10000};
    // A change that another program's open file keeps from writing lets the
    // lock go and is done again after a pause (one to three times this,
    // growing with the wait), the others going on meanwhile, for this long
    // since it began; then it reports that program.
    std::chrono::milliseconds heldOpenFor{10000};
    std::chrono::milliseconds heldOpenPause{100};
};
void setLockTimings(const LockTimings &timings); // for tests
LockTimings lockTimings();

// While it stands, the changes this thread makes wait this long for another
// program's open file instead of LockTimings::heldOpenFor: a try in the
// background, for what waits on this computer anyway, waits for none.
class HeldOpenPatience {
public:
    explicit HeldOpenPatience(std::chrono::milliseconds wait);
    ~HeldOpenPatience();
    HeldOpenPatience(const HeldOpenPatience &) = delete;
    HeldOpenPatience &operator=(const HeldOpenPatience &) = delete;

private:
    std::optional<std::chrono::milliseconds> outer_;
};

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
