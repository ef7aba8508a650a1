#pragma once
// Facts of the operating system that Qt Core does not give, and what differs
// between the systems, behind small functions: this computer's processes and
// boot as a lock file's reader judges them, what a folder and a file look
// like without opening them, reading a file that others may replace
// meanwhile, removing a file that other programs may hold open, and the
// terminal a technician's command is run from. One
// implementation per system (system_posix.cpp, system_windows.cpp); every
// call of the system's own interface is made there.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QtGlobal>
#include <functional>
#include <memory>

namespace larendo::platform {

// The program runs with the rights of the system's administrator account
// (root); an embedded browser refuses its sandbox then.
bool runningAsRoot();

// False only when no process of that id runs on this computer; true when it
// runs, or when the system will not say (another account's process).
bool processRunning(qint64 pid);

// When the process pid of this computer started, as the system tells it:
// with the pid it names one process, even after the pid is used again.
// Empty when the system does not say.
QByteArray processStart(qint64 pid);

// Names this start of the computer: the same for every program until it is
// restarted, another one after. Empty when the system gives nothing to tell
// boots apart; a lock then never counts as one of this boot.
QByteArray bootId();

// Names the table that processRunning and processStart look ids up in: the
// boot of this computer, and under Wine also the Wine prefix, whose programs
// have a process table of their own (two prefixes on one Linux PC, or a
// Windows and a Linux program there, cannot see each other's processes).
// Empty when bootId is.
QByteArray processTableId();

// Removes a file; true when it is gone. On Windows a file another program
// holds open for a moment cannot be removed: the removal is tried again for a
// short while.
bool removeSharedFile(const QString &path);

// What a path is, as the file server tells it now: never from a cache that
// may be older than the last change another computer made, where the system
// can force that, and never by opening the file for reading or writing. Links
// are not followed.
struct FileStamp {
    enum Kind { None, File, Folder, Link, Other } kind = None;
    qint64 device = 0, inode = 0; // 0 where the system does not tell
    qint64 size = 0;
    qint64 modifiedNs = 0; // nanoseconds since 1970, UTC, as fine as the system keeps it
    bool present() const { return kind != None; }
    bool operator==(const FileStamp &) const = default;
};
FileStamp freshStamp(const QString &path);
// The same from the system's cache where it keeps one (a network share's
// attributes: a second old on SMB, longer on NFS): costs the server nothing.
FileStamp cachedStamp(const QString &path);

// The entries of a folder whose names begin with prefix (letter case as the
// folder keeps it), as one listing of the folder shows them: none is opened.
struct FolderEntry {
    QString name;
    FileStamp stamp; // device and inode 0
};
QList<FolderEntry> listFolder(const QString &folder, const QString &prefix);

// Sets a file's modification time; false when the system refused.
bool setModifiedTime(const QString &path, qint64 msecsSinceEpoch);

// A whole regular file, read the way others may go on using it: on Windows
// the file may be renamed over or removed while it is open, so a reader never
// makes another program's save fail.
struct SharedRead {
    enum Status {
        Ok,
        Missing,    // nothing at the path
        NotRegular, // a device, FIFO or folder: not read
        TooLarge,   // more than the limit: not read past it
        Unreadable, // could not be opened or read; reason is the system's
    } status = Missing;
    QByteArray bytes;
    QString reason;
    FileStamp stamp; // the file that was read, as opened
};
SharedRead readSharedFile(const QString &path, qint64 limit);
// Up to length bytes of the regular file at path from offset on, read the same
// way; stamp as the file was opened. One open, one look and one read: on a
// share the rest of the file does not cross the network.
SharedRead readSharedRange(const QString &path, qint64 offset, qint64 length);

// Gives the new file at fd the mode a file of its folder needs: readable and
// writable by its owner, and by the folder's group when the folder is
// writable by it (the folder's group may then change it too). Failures are
// left alone: the file keeps what it got.
void adoptNewFileMode(int fd, const QString &fullPath);
// Makes what was written through fd durable: a record reported as kept
// survives a power cut. True when done, or when the file system cannot sync;
// on Windows nothing is forced and it is true.
bool syncWritten(int fd);
// Gives the replacement at fd of the file at fullPath that file's group and
// its group's and others' bits; its owner, the writer (a rename makes it the
// owner), can always read and write it. A new file: adoptNewFileMode.
void adoptReplacedMode(int fd, const QString &fullPath);
// Replaces the file at fullPath with content through a temporary beside it
// ("<name>.XXXXXX"): written with the mode and group adoptReplacedMode gives,
// its time set to now through its handle (a file server would otherwise stamp
// it again when that handle closes), synced, and renamed over fullPath once
// beforeRename returns; when that throws, or anything fails, the temporary is
// removed and fullPath is as it was. As few calls as it takes: on a share each
// one is a round trip to the server, and a class waits on them.
struct Replacement {
    enum Status { Done, NotWritten, RenameFailed } status = NotWritten;
    QString reason; // the system's, unless Done
};
Replacement replaceThroughTemporary(const QString &fullPath, const QByteArray &content,
                                    const std::function<void()> &beforeRename);
// Writes bytes over the existing file at fullPath from offset on, through a
// handle that shares reading, writing and removal, in one write; with size
// set (not -1) then ends the file there; sets the file's time to now through
// it (as a replacement does) and syncs it. opened, when given, runs once the
// file is open for writing, before a byte is written; when it throws, nothing
// is written. HeldOpen: nothing was written, another program holds the file
// open and lets nobody write it (on Windows a sharing violation, also through
// a share); NotOpened: nothing was written (no right to write, or no such
// file); Failed: the file may hold some of the bytes.
enum class InPlace { Written, HeldOpen, NotOpened, Failed };
InPlace writeInPlace(const QString &fullPath, qint64 offset, QByteArrayView bytes, qint64 size = -1,
                     const std::function<void()> &opened = {});
// A sticky folder refuses a rename over a file of another account.
bool renameRefusedInStickyFolder(const QString &fullPath);
// Makes the folder of fullPath durable: a rename in it survives a power cut.
void syncFolderOf(const QString &fullPath);

// True when another program holds the file open in a way that makes a rename
// over it fail for as long as it stays open: Windows refuses to replace a file
// that any program has open (one that does not share its removal, such as an
// older version of this program, an antivirus or a backup, with a sharing
// violation; on older Windows and under Wine any reader). Never elsewhere.
bool heldOpenElsewhere(const QString &path);
// The programs that hold the file open now, as the system tells them
// ("«name» (процесс <pid>)"), this program left out; empty where the system
// does not tell (only Windows does, through its Restart Manager; Wine's tells
// nothing).
QStringList programsHoldingOpen(const QString &path);
// True where a rename over the file at path can fail only because someone
// has it open at that moment, so that trying again is worth it: on Windows,
// and on Linux in a folder of an SMB share (the server refuses to replace a
// file that a client still holds open, the kernel's own client included: it
// closes a file a moment after the program did).
bool openFilesBlockRenames(const QString &path);

// False when the system surely has no program to open a file of this type
// (on Windows: no program is registered for its extension); true when it has
// one or leaves the choice to a program that will say so itself.
bool hasProgramToOpen(const QString &path);

// While it lives what is typed on the terminal is not shown (a password): on
// standard input's terminal, on Windows the console. Does nothing when there
// is none; active() says whether it hid anything.
class HiddenTyping {
public:
    HiddenTyping();
    ~HiddenTyping();
    HiddenTyping(const HiddenTyping &) = delete;
    HiddenTyping &operator=(const HiddenTyping &) = delete;
    bool active() const { return saved_ != nullptr; }

private:
    struct Saved; // the terminal's mode before
    std::unique_ptr<Saved> saved_;
};
// A line typed on the terminal (on Windows on the console, in any language),
// or read from standard input when there is none; without its line end.
QString readTypedLine();
// Switches the console's output to UTF-8 on Windows, whose own code page is
// neither the program's nor Windows-1251; nothing elsewhere, where the
// terminal takes the locale's encoding.
void switchConsoleToUtf8();

} // namespace larendo::platform
