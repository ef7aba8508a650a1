#pragma once
// A change of shared files under a lock (withFileLock, filelock.h), and what
// the program remembers of files from one such change to the next.
//
// The change reads and writes through the FileChange it is handed, which
// knows what the change read of each file. Before it writes a file it checks
// that the lock is still the change's and the file the one the change read.
// When not (a holder frozen past the stale time was robbed, or a program that
// takes no lock wrote the file), it raises RedoChange and the whole change is
// done again under a fresh lock. A file the change read in part
// (readKnownPart) may be written only in place; a change that cannot be
// written so raises RedoChange too, and is done again at once on the file
// read whole. A change that another program's open file keeps from writing
// raises RedoChange too, and is done again after a pause with the lock let
// go. A change is therefore a RepeatableChange: it works only on what it
// reads through the FileChange, and sets anything it tells its caller anew
// each time it runs.
//
// A file that no rename can replace (another program holds it open) is
// written over its own bytes, after a journal beside it ("<file>.journal")
// from which the next change of the file finishes a write that ended in the
// middle (filechange.cpp, docs/architecture.md).
#include "system.h"
#include "wholefile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>

namespace larendo::platform {

// What this program knows of files from its own changes under their locks:
// each file's content as the last change read it whole or wrote it. A change
// that reads a file in part checks the bytes it reads against this, and
// trusts nothing else of it. Shared by the program's threads; a course keeps
// the one of its folder (Course::fileMemory).
class FileMemory {
public:
    std::optional<QByteArray> content(const QString &fullPath) const;

private:
    friend class FileChange;
    void remember(const QString &fullPath, const QByteArray &content);
    void forget(const QString &fullPath);

    mutable std::mutex mutex_;
    QHash<QString, QByteArray> contents_; // by absolute path
};

// Raised out of a change that is to be done again; withFileLock catches it
// and runs the change again. A change lets it pass.
class RedoChange : public std::exception {
public:
    enum class Cause {
        LockLost,   // the lock is no longer the change's, or a file not the one it read: under a fresh lock
        ReadInPart, // a file read in part cannot be written in place: at once, on the file read whole
        HeldOpen,   // another program holds file open and lets nobody write it: after a pause, the lock let go
    };
    explicit RedoChange(Cause cause, QString file = {}) : cause_(cause), file_(std::move(file)) {}
    Cause cause() const noexcept { return cause_; }
    const QString &file() const noexcept { return file_; }
    const char *what() const noexcept override;

private:
    Cause cause_;
    QString file_;
};

// What a test plays around a change's writes of a file: asked before each
// rename over it and each write over its bytes. Empty: the system as it is.
enum class PlayedWrite {
    AsItIs,
    HeldSharingWrites, // another program holds the file open sharing writing: a rename over it is refused
    HeldDenyingWrites, // the same, denying writing: a write over its bytes is refused too
    CutShort,          // as HeldSharingWrites; a write over its bytes stops halfway, and PlayedCrash is thrown
};
using WritePlay = std::function<PlayedWrite(const QString &fullPath)>;
void setWritePlay(WritePlay play); // for tests
struct PlayedCrash {};             // the program "ends" in the middle of a write

class FileChange;
// The work done under a lock; it may run more than once (see above).
using RepeatableChange = std::function<void(FileChange &)>;

class FileChange {
public:
    FileChange(const FileChange &) = delete;
    FileChange &operator=(const FileChange &) = delete;

    // The whole file, as readDataFile reads it. What it read (the file as it
    // was opened and its content, or that there was none) is what the change
    // knows of the file from then on, and what the memory keeps of it.
    FileRead read(const QString &fullPath);

    // The file read in part, for a change that reads and writes only a part
    // of it: the content the memory keeps of the file, when the bytes
    // [begin, end) that part finds in that content, with the byte before and
    // the one after (or the end of the file), still stand at the same place in
    // the file, read from there alone (on a share the rest of the file does
    // not cross the network). The change then goes on with that content as the
    // file's, and may write the file only in place. Nothing when the memory
    // does not know the file, part finds nothing, or the bytes differ.
    struct Part {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    std::optional<QByteArray> readKnownPart(const QString &fullPath,
                                            const std::function<std::optional<Part>(const QByteArray &known)> &part);

    // Replaces the file with content. Where the change read the file and
    // content alters a few bytes of it within one block of 512, no line break
    // among them, or adds lines at its end within that block, just those bytes
    // are written over the file, its time set through the handle, and synced:
    // a disk writes such a block whole or not at all. Otherwise as replaceFile
    // does, through a temporary renamed over the file, whose folder is synced
    // once the lock is let go. Where another program's open file refuses the
    // rename (Windows, a share) and the file can be opened for writing, or a
    // sticky folder refuses it, the bytes from the first that differs on are
    // written over the file through its own handle and its end set, after
    // their journal "<file>.journal" (see finishLeftChange). A file read in
    // part that cannot be written in place raises RedoChange, and so does a
    // file that another program holds open denying writing (HeldOpen). False
    // and the system's reason when the file could not be written.
    bool replace(const QString &fullPath, const QByteArray &content, QString *reason = nullptr);

    enum class Appended {
        Done,
        NotRegular, // a device or FIFO stands there: never opened
        NotOpened,  // a folder stands there, or the file could not be opened or made
        Failed,     // not written whole or not synced: cut back to what it was
    };
    // Appends bytes to the file, making it with the mode of its folder's files
    // when it is missing; synced before it gives Done, so that a power cut
    // does not undo what the caller reports as kept.
    Appended append(const QString &fullPath, const QByteArray &bytes);

private:
    friend void withFileLock(const QString &fullPath, FileMemory &memory, const RepeatableChange &change);

    // The lock the change runs under, as withFileLock took it.
    struct Lock {
        QString file;                    // the one the lock is named after, absolute
        std::function<bool()> stillHeld; // nobody has taken it over
        // "<file>.*" beside it, as listed when it was taken; nothing when
        // this change looks for no leftovers in that folder.
        std::optional<QList<FolderEntry>> listed;
        bool tookOver = false; // a lock left by another holder was removed before this one was made
        QString heldOpen;      // the file another program held open at the change's last try, absolute
    };
    FileChange(FileMemory &memory, Lock lock);

    // Before the change is done again on the files read whole.
    void forgetReads();
    // Once the lock is let go: the renames of the change made durable.
    void syncRenamedFolders();

    void noteRead(const QString &key, const FileStamp &read, const QByteArray &content, bool inPart);
    void noteWritten(const QString &key, const QByteArray &content);
    void confirmLockHeld(const QString &fullPath);
    void tidyBeforeFirstWrite(const QString &fullPath);
    std::optional<QList<FolderEntry>> entriesListedWithLock(const QString &key) const;
    bool stillStands(const QString &fullPath, const QByteArray &known, qsizetype begin, qsizetype end);
    enum class Patch { Whole, Written, Failed }; // Whole: to be written whole, by replacing it
    Patch patchInPlace(const QString &fullPath, const QByteArray &content);
    bool rewriteThroughHandle(const QString &fullPath, const QByteArray &content, QString *reason);
    void finishLeftChange(const QString &fullPath);

    FileMemory &memory_;
    Lock lock_;
    QHash<QString, FileStamp> files_;   // as the change read them; dropped once it wrote them
    QHash<QString, QByteArray> known_;  // their content, where the change read or wrote it whole
    QSet<QString> inPart_;              // files read in part: written in place only
    QSet<QString> begun_;               // files the change has begun to write
    QSet<QString> looked_;              // files whose journal the change has looked for (or had no need to)
    QHash<QString, QString> renamedIn_; // folder → a file renamed in it, to sync the folder once
};

} // namespace larendo::platform
