#include "filechange.h"

#include "filelock.h"
#include "wholefile_p.h"

#include "error.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace larendo::platform {

namespace {

QString fileKey(const QString &fullPath) { return QFileInfo(fullPath).absoluteFilePath(); }

// The journal of a change written over a file's own bytes ("<file>.journal"):
// made durable before the first of those bytes is written, removed once the
// last one is. It holds the bytes the file held from the first that differs
// on, and the bytes it is to hold, so that a program that finds it under the
// lock (its writer ended in the middle) can tell whether the file is still
// what that write left, and finish it:
//   larendo change 1 LF
//   <from> <old size> <new size> <SHA-256 of the bytes before from, hex> LF
//   <the old bytes from `from` on><the new bytes from `from` on>
//   <SHA-256 of all the above, hex> LF
constexpr char kJournalHead[] = "larendo change 1";
constexpr qsizetype kHashHex = 64;

QString journalOf(const QString &key) { return key + QStringLiteral(".journal"); }

QByteArray hashHex(QByteArrayView bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); }

struct Journal {
    qsizetype from = 0;
    QByteArray headHash; // of the bytes before from
    QByteArray oldTail, newTail;
};

QByteArray journalBytes(const QByteArray &before, const QByteArray &after, qsizetype from)
{
    QByteArray body = QByteArray(kJournalHead) + '\n' + QByteArray::number(from) + ' '
                      + QByteArray::number(before.size()) + ' ' + QByteArray::number(after.size()) + ' '
                      + hashHex(QByteArrayView(before).first(from)) + '\n';
    body += QByteArrayView(before).sliced(from);
    body += QByteArrayView(after).sliced(from);
    return body + hashHex(body) + '\n';
}

// Nothing for a journal cut short: its writer ended before the file's bytes were touched.
std::optional<Journal> readJournal(QByteArrayView bytes)
{
    if (bytes.size() < kHashHex + 1 || !bytes.endsWith('\n'))
        return std::nullopt;
    const QByteArrayView body = bytes.first(bytes.size() - kHashHex - 1);
    if (hashHex(body) != bytes.sliced(body.size(), kHashHex))
        return std::nullopt;
    const qsizetype headEnd = body.indexOf('\n');
    const qsizetype sizesEnd = headEnd < 0 ? -1 : body.indexOf('\n', headEnd + 1);
    if (sizesEnd < 0 || body.first(headEnd) != kJournalHead)
        return std::nullopt;
    const QList<QByteArray> fields = body.sliced(headEnd + 1, sizesEnd - headEnd - 1).toByteArray().split(' ');
    if (fields.size() != 4)
        return std::nullopt;
    bool ok[3] = {};
    const qint64 from = fields[0].toLongLong(&ok[0]), oldSize = fields[1].toLongLong(&ok[1]),
                 newSize = fields[2].toLongLong(&ok[2]);
    const QByteArrayView tails = body.sliced(sizesEnd + 1);
    if (!ok[0] || !ok[1] || !ok[2] || from < 0 || oldSize < from || newSize < from
        || tails.size() != (oldSize - from) + (newSize - from))
        return std::nullopt;
    return Journal{from, fields[3], tails.first(oldSize - from).toByteArray(),
                   tails.sliced(oldSize - from).toByteArray()};
}

// Whether file is what the journal's write may have left at any moment of
// it: the bytes before from as they were, and each one after it the old one,
// the new one, or zero (a block that a power cut kept from the disk). Any
// other file was changed since, by a program that knows no journal.
bool leftByItsWrite(const QByteArray &file, const Journal &j)
{
    const qsizetype oldSize = j.from + j.oldTail.size(), newSize = j.from + j.newTail.size();
    if (file.size() < std::min(oldSize, newSize) || file.size() > std::max(oldSize, newSize)
        || hashHex(QByteArrayView(file).first(j.from)) != j.headHash)
        return false;
    for (qsizetype i = j.from; i < file.size(); ++i) {
        const qsizetype k = i - j.from;
        const char c = file[i];
        if (c != 0 && !(k < j.oldTail.size() && c == j.oldTail[k]) && !(k < j.newTail.size() && c == j.newTail[k]))
            return false;
    }
    return true;
}

// Written and synced through the door the file's own bytes take, then its
// folder synced: after a power cut a journal whose write began is found.
bool writeJournal(const QString &journal, const QByteArray &bytes, QString *reason)
{
    QFile file(journal);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    adoptNewFileMode(file.handle(), journal); // another account of the class may have to finish it
    file.close();
    if (writeInPlace(journal, 0, bytes, bytes.size()) != InPlace::Written) {
        if (reason)
            *reason = QStringLiteral("I/O error");
        return false;
    }
    syncFolderOf(journal);
    return true;
}

// The files whose journal this program has looked for since it started and
// found none (or finished it). A writer that ends in the middle leaves its
// lock, so another program looks again when it takes over a lock, and when
// the lock's listing shows a journal; this program looks again after a write
// of its own that it could neither finish nor undo.
class NoJournals {
public:
    bool contains(const QString &key)
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        return keys_.contains(key);
    }
    void insert(const QString &key)
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        keys_.insert(key);
    }
    void remove(const QString &key)
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        keys_.remove(key);
    }

private:
    std::mutex mutex_;
    QSet<QString> keys_;
};

NoJournals &noJournals()
{
    static NoJournals files;
    return files;
}

// Where after differs from before only within one block of 512 bytes of the
// file: that span, when it changes no line break (a grade, a count of the
// same length) or only adds lines at the end (a registration). A disk writes
// such a block whole or not at all, and a file server takes it in one request.
struct Span {
    qsizetype begin = 0, size = 0;
};
std::optional<Span> smallSpan(const QByteArray &before, const QByteArray &after)
{
    constexpr qsizetype kBlock = 512;
    const auto oneBlock = [](qsizetype begin, qsizetype end) { return begin / kBlock == (end - 1) / kBlock; };
    if (after.size() > before.size() && after.startsWith(before) && oneBlock(before.size(), after.size()))
        return Span{before.size(), after.size() - before.size()};
    if (before.size() != after.size())
        return std::nullopt;
    const auto first = std::mismatch(before.cbegin(), before.cend(), after.cbegin()).first;
    if (first == before.cend())
        return std::nullopt; // nothing differs: the replacement makes it durable as it always did
    const qsizetype begin = first - before.cbegin();
    qsizetype end = before.size();
    while (before[end - 1] == after[end - 1])
        --end;
    if (!oneBlock(begin, end))
        return std::nullopt;
    const auto lineBreak = [](char c) { return c == '\r' || c == '\n'; };
    for (qsizetype i = begin; i < end; ++i) {
        if (before[i] != after[i] && (lineBreak(before[i]) || lineBreak(after[i])))
            return std::nullopt;
    }
    return Span{begin, end - begin};
}

} // namespace

std::optional<QByteArray> FileMemory::content(const QString &fullPath) const
{
    const std::lock_guard<std::mutex> guard(mutex_);
    const auto found = contents_.constFind(fileKey(fullPath));
    return found == contents_.cend() ? std::nullopt : std::optional<QByteArray>(*found);
}

void FileMemory::remember(const QString &fullPath, const QByteArray &content)
{
    const std::lock_guard<std::mutex> guard(mutex_);
    contents_.insert(fileKey(fullPath), content);
}

void FileMemory::forget(const QString &fullPath)
{
    const std::lock_guard<std::mutex> guard(mutex_);
    contents_.remove(fileKey(fullPath));
}

const char *RedoChange::what() const noexcept
{
    switch (cause_) {
    case Cause::LockLost:
        return "the lock was lost: the change is done again under a fresh one";
    case Cause::ReadInPart:
        return "a file read in part: the change is done again on it read whole";
    case Cause::HeldOpen:
        break;
    }
    return "another program holds a file open: the change is done again after a pause";
}

FileChange::FileChange(FileMemory &memory, Lock lock) : memory_(memory), lock_(std::move(lock)) {}

FileRead FileChange::read(const QString &fullPath)
{
    finishLeftChange(fullPath);
    const SharedRead read = readSharedFile(fullPath, kDataFileLimit);
    if (read.status == SharedRead::Ok)
        noteRead(fileKey(fullPath), read.stamp, read.bytes, false);
    else if (read.status == SharedRead::Missing)
        noteRead(fileKey(fullPath), FileStamp{}, {}, false);
    return fileReadOf(read);
}

std::optional<QByteArray>
FileChange::readKnownPart(const QString &fullPath,
                          const std::function<std::optional<Part>(const QByteArray &known)> &part)
{
    finishLeftChange(fullPath);
    const std::optional<QByteArray> known = memory_.content(fullPath);
    if (!known)
        return std::nullopt;
    const std::optional<Part> found = part(*known);
    if (!found || !stillStands(fullPath, *known, found->begin, found->end))
        return std::nullopt;
    return known;
}

bool FileChange::stillStands(const QString &fullPath, const QByteArray &known, qsizetype begin, qsizetype end)
{
    if (begin < 0 || end <= begin || end > known.size())
        return false;
    // The line break before, and the next header's first byte; past the end
    // of what was known, nothing or the header of a section added since.
    const qsizetype from = std::max<qsizetype>(begin - 1, 0);
    const qsizetype to = std::min<qsizetype>(end + 1, known.size());
    const bool atEnd = end == known.size();
    const SharedRead read = readSharedRange(fullPath, from, to - from + (atEnd ? 1 : 0));
    if (read.status != SharedRead::Ok || !read.bytes.startsWith(QByteArrayView(known).sliced(from, to - from)))
        return false;
    if (read.bytes.size() != to - from && !(atEnd && known.endsWith('\n') && read.bytes.back() == '['))
        return false;
    noteRead(fileKey(fullPath), read.stamp, known, true);
    return true;
}

bool FileChange::replace(const QString &fullPath, const QByteArray &content, QString *reason)
{
    finishLeftChange(fullPath);
    tidyBeforeFirstWrite(fullPath);
    const QString key = fileKey(fullPath);
    switch (patchInPlace(fullPath, content)) {
    case Patch::Written:
        return true;
    case Patch::Failed:
        if (inPart_.contains(key)) { // a whole replacement would put back what it did not read
            if (reason)
                *reason = QStringLiteral("Unknown error");
            return false;
        }
        break;
    case Patch::Whole:
        if (inPart_.contains(key)) { // done again on the file read whole
            memory_.forget(fullPath);
            throw RedoChange(RedoChange::Cause::ReadInPart);
        }
        break;
    }
    const auto throughHandle = [&](QString *why) {
        return rewriteThroughHandle(fullPath, content, why) ? Replaced::Rewritten : Replaced::Failed;
    };
    // A robbed holder stops before its rename; its copy is discarded. A file
    // held open at the change's last try is most likely held still: no copy
    // of it is written for a rename bound to fail.
    const Replaced replaced = lock_.heldOpen == key
                                  ? throughHandle(reason)
                                  : replaceWhole(
                                      fullPath, content, reason, [&] { confirmLockHeld(fullPath); }, throughHandle);
    if (replaced == Replaced::Failed)
        return false;
    if (replaced == Replaced::Renamed)
        renamedIn_.insert(QFileInfo(fullPath).absolutePath(), fullPath);
    noteWritten(key, content);
    return true;
}

// A change of a few bytes within one block is written over (or after) those
// bytes alone: on a share a save then moves them, not the whole file twice,
// and needs no folder sync. A power cut leaves the block as it was or as it is now, and a
// save is reported only once synced.
FileChange::Patch FileChange::patchInPlace(const QString &fullPath, const QByteArray &content)
{
    const QString key = fileKey(fullPath);
    const auto before = known_.constFind(key);
    const std::optional<Span> span = before != known_.cend() ? smallSpan(*before, content) : std::nullopt;
    // After a read in part the file may have grown past what was known: nothing is added at its end then.
    if (!span || (span->begin + span->size > before->size() && inPart_.contains(key)))
        return Patch::Whole;
    confirmLockHeld(fullPath); // the file is still the one whose bytes are patched
    switch (writeOver(fullPath, span->begin, QByteArrayView(content).sliced(span->begin, span->size))) {
    case InPlace::Written:
        break;
    case InPlace::HeldOpen:
        throw RedoChange(RedoChange::Cause::HeldOpen, fullPath);
    case InPlace::NotOpened:
        return Patch::Whole; // written whole then, by replacing it
    case InPlace::Failed:
        return Patch::Failed;
    }
    noteWritten(key, content);
    return Patch::Written;
}

// The whole file's change written over its own bytes, where no rename can
// replace it: from the first byte that differs on, in one write, then its end
// set, and synced; their journal first, and removed once they are written. A
// write that fails is undone the same way; one that can neither be finished
// nor undone, or a crash in the middle, leaves the journal, which the next
// change of the file under its lock finishes (finishLeftChange).
bool FileChange::rewriteThroughHandle(const QString &fullPath, const QByteArray &content, QString *reason)
{
    const QString key = fileKey(fullPath);
    QByteArray before;
    if (const auto known = known_.constFind(key); known != known_.cend()) {
        before = *known;
    } else { // written without being read: as it stands under the lock
        const SharedRead now = readSharedFile(fullPath, kDataFileLimit);
        if (now.status != SharedRead::Ok) {
            if (reason)
                *reason = now.reason.isEmpty() ? QStringLiteral("Unknown error") : now.reason;
            return false;
        }
        before = now.bytes;
    }
    if (before == content)
        return true;
    const qsizetype from =
        std::mismatch(before.cbegin(), before.cend(), content.cbegin(), content.cend()).first - before.cbegin();
    const QString journal = journalOf(key);
    struct NotJournaled {};
    InPlace written = InPlace::Failed;
    try {
        written = writeOver(fullPath, from, QByteArrayView(content).sliced(from), content.size(), [&] {
            confirmLockHeld(fullPath);
            noJournals().remove(key); // until it is gone again
            if (!writeJournal(journal, journalBytes(before, content, from), reason))
                throw NotJournaled{};
        });
    } catch (const NotJournaled &) {
        if (removeSharedFile(journal))
            noJournals().insert(key);
        return false;
    }
    switch (written) {
    case InPlace::Written:
        if (removeSharedFile(journal))
            noJournals().insert(key);
        return true;
    case InPlace::HeldOpen:
        throw RedoChange(RedoChange::Cause::HeldOpen, fullPath);
    case InPlace::NotOpened:
        if (reason)
            *reason = QStringLiteral("Access denied");
        return false;
    case InPlace::Failed:
        break;
    }
    memory_.forget(fullPath);
    if (writeOver(fullPath, from, QByteArrayView(before).sliced(from), before.size()) == InPlace::Written
        && removeSharedFile(journal))
        noJournals().insert(key);
    if (reason)
        *reason = QStringLiteral("I/O error");
    return false;
}

// Before a change first reads or writes a file: a journal beside it
// (rewriteThroughHandle) tells of a write that ended in the middle. The file
// is brought to what that write was to make of it when it is still what the
// write may have left; otherwise (a program that knows no journal changed it
// since) the journal is dropped, and so is one cut short, whose write never
// began. A file that cannot take the bytes now is waited for like any
// (RedoChange::Cause::HeldOpen), or fails the change: it is not changed further
// while it may be torn.
void FileChange::finishLeftChange(const QString &fullPath)
{
    const QString key = fileKey(fullPath);
    if (looked_.contains(key))
        return;
    const QString journal = journalOf(key);
    const QString journalName = QFileInfo(journal).fileName();
    const bool listed = lock_.file == key && lock_.listed
                        && std::any_of(lock_.listed->cbegin(), lock_.listed->cend(),
                                       [&](const FolderEntry &e) { return e.name == journalName; });
    if (!lock_.tookOver && !listed && noJournals().contains(key)) {
        looked_.insert(key);
        return;
    }
    const SharedRead left =
        freshStamp(journal).present() ? readSharedFile(journal, 2 * kDataFileLimit + 4096) : SharedRead{};
    if (left.status == SharedRead::Ok) {
        memory_.forget(fullPath);
        const std::optional<Journal> j = readJournal(left.bytes);
        const SharedRead file = j ? readSharedFile(key, kDataFileLimit) : SharedRead{};
        if (file.status == SharedRead::Unreadable)
            return; // the change's own read tells why; the journal waits
        if (j && file.status == SharedRead::Ok && leftByItsWrite(file.bytes, *j)) {
            const qsizetype size = j->from + j->newTail.size();
            if (file.bytes.size() != size || QByteArrayView(file.bytes).sliced(j->from) != j->newTail) {
                if (!lock_.stillHeld())
                    throw RedoChange(RedoChange::Cause::LockLost);
                switch (writeOver(key, j->from, j->newTail, size)) {
                case InPlace::Written:
                    break;
                case InPlace::HeldOpen:
                    throw RedoChange(RedoChange::Cause::HeldOpen, fullPath);
                case InPlace::NotOpened:
                case InPlace::Failed:
                    raiseWriteFailure(fullPath);
                }
            }
        }
        if (!removeSharedFile(journal))
            return; // looked for again by the next change
    } else if (left.status != SharedRead::Missing) {
        return; // a journal that cannot be read now: looked for again
    }
    looked_.insert(key);
    noJournals().insert(key);
}

FileChange::Appended FileChange::append(const QString &fullPath, const QByteArray &bytes)
{
    finishLeftChange(fullPath);
    tidyBeforeFirstWrite(fullPath);
    confirmLockHeld(fullPath); // before the open, which makes a missing file
    const QFileInfo info(fullPath);
    if (info.exists() && !info.isFile() && !info.isDir())
        return Appended::NotRegular;
    const bool created = !info.exists();
    QFile file(fullPath);
    if (info.isDir() || !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return Appended::NotOpened;
    if (created)
        adoptNewFileMode(file.handle(), fullPath);
    const qint64 before = file.size();
    if (file.write(bytes) != bytes.size() || !file.flush() || !syncWritten(file.handle())) {
        // A torn record would glue the next one to it: the file goes back to what it was.
        file.resize(before);
        return Appended::Failed;
    }
    return Appended::Done;
}

void FileChange::noteRead(const QString &key, const FileStamp &read, const QByteArray &content, bool inPart)
{
    files_.insert(key, read);
    if (inPart)
        inPart_.insert(key);
    else
        inPart_.remove(key);
    if (!read.present()) {
        known_.remove(key);
        return;
    }
    known_.insert(key, content);
    if (!inPart)
        memory_.remember(key, content);
}

// Its stamp is not asked for (on a share that is a round trip): a file the
// change wrote is checked no more before it is written again, the lock alone is.
void FileChange::noteWritten(const QString &key, const QByteArray &content)
{
    files_.remove(key);
    known_.insert(key, content);
    memory_.remember(key, content);
}

// Just before a file is replaced or appended to: a change whose lock is no
// longer its own, or whose file is not the one it read, is done again under
// a fresh lock.
void FileChange::confirmLockHeld(const QString &fullPath)
{
    if (!lock_.stillHeld())
        throw RedoChange(RedoChange::Cause::LockLost);
    const auto read = files_.constFind(fileKey(fullPath));
    if (read != files_.cend() && freshStamp(fullPath) != *read)
        throw RedoChange(RedoChange::Cause::LockLost);
}

// The first time the change writes a file: the temporary copies a
// replacement killed before its rename left beside it ("<name>.XXXXXX"), full
// copies of the data, passwords included, are removed once older than the
// stale time. Under the lock none of them is being written any more.
void FileChange::tidyBeforeFirstWrite(const QString &fullPath)
{
    const QString key = fileKey(fullPath);
    if (begun_.contains(key))
        return;
    begun_.insert(key);
    const QFileInfo target(fullPath);
    const QString prefix = target.fileName() + u'.';
    const qint64 before = (QDateTime::currentMSecsSinceEpoch() - lockTimings().staleAfter.count()) * 1000000;
    const std::optional<QList<FolderEntry>> listed = entriesListedWithLock(key);
    const QList<FolderEntry> entries = listed ? *listed : listFolder(target.absolutePath(), prefix);
    for (const FolderEntry &entry : entries) {
        const QString suffix = entry.name.mid(prefix.size());
        const bool copyName =
            suffix.size() == 6 && std::all_of(suffix.begin(), suffix.end(), [](QChar c) {
                return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
            });
        if (copyName && entry.stamp.kind == FileStamp::File && entry.stamp.modifiedNs < before)
            QFile::remove(target.absolutePath() + u'/' + entry.name);
    }
}

// The entries beside a file named "<its name>.*", as listed when the lock
// was taken, when the lock is the file's own: a change lists its folder once.
// None for a file of that folder when this change does not look for
// leftovers there (a program looks once per stale time). Nothing otherwise.
std::optional<QList<FolderEntry>> FileChange::entriesListedWithLock(const QString &key) const
{
    if (lock_.file == key)
        return lock_.listed.value_or(QList<FolderEntry>{});
    if (!lock_.listed && QFileInfo(key).absolutePath() == QFileInfo(lock_.file).absolutePath())
        return QList<FolderEntry>{}; // not looked for in this folder this time
    return std::nullopt;
}

void FileChange::forgetReads()
{
    files_.clear();
    known_.clear();
    inPart_.clear();
}

void FileChange::syncRenamedFolders()
{
    for (const QString &file : std::as_const(renamedIn_))
        syncFolderOf(file);
}

} // namespace larendo::platform
