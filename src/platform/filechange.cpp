#include "filechange.h"

#include "filelock.h"
#include "wholefile_p.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace larendo::platform {

namespace {

QString fileKey(const QString &fullPath) { return QFileInfo(fullPath).absoluteFilePath(); }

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
    return cause_ == Cause::LockLost ? "the lock was lost: the change is done again under a fresh one"
                                     : "a file read in part: the change is done again on it read whole";
}

FileChange::FileChange(FileMemory &memory, Lock lock) : memory_(memory), lock_(std::move(lock)) {}

FileRead FileChange::read(const QString &fullPath)
{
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
    // A robbed holder stops before its rename; its copy is discarded.
    const Replaced replaced = replaceWhole(fullPath, content, reason, [&] { confirmLockHeld(fullPath); });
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
    switch (writeInPlace(fullPath, span->begin, QByteArrayView(content).sliced(span->begin, span->size))) {
    case InPlace::Written:
        break;
    case InPlace::NotOpened:
        return Patch::Whole; // written whole then, by replacing it
    case InPlace::Failed:
        return Patch::Failed;
    }
    noteWritten(key, content);
    return Patch::Written;
}

FileChange::Appended FileChange::append(const QString &fullPath, const QByteArray &bytes)
{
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
