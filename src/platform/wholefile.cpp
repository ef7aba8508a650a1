#include "wholefile.h"

#include "error.h"
#include "filelock.h"
#include "system.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <optional>

namespace larendo::platform {

namespace {

QString notRegularReason() { return QStringLiteral("это не обычный файл, а устройство, канал или папка"); }

QString tooLargeReason(qint64 size)
{
    return QStringLiteral("его размер %1 МБ больше допустимых %2 МБ")
        .arg(size / (1024 * 1024))
        .arg(kDataFileLimit / (1024 * 1024));
}

// The temporary copies a replacement killed before its rename left beside
// the file ("<name>.XXXXXX"): full copies of the data, passwords included.
// Called under the file's lock, so none of them is being written any more.
void removeLeftCopies(const QString &fullPath)
{
    const QFileInfo target(fullPath);
    const QString prefix = target.fileName() + u'.';
    const qint64 before = (QDateTime::currentMSecsSinceEpoch() - lockTimings().staleAfter.count()) * 1000000;
    const std::optional<QList<FolderEntry>> listed = entriesListedWithLock(fullPath);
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

bool rewriteInPlace(const QString &fullPath, const QByteArray &content, QString *reason)
{
    QFile file(fullPath);
    if (file.open(QIODevice::ReadWrite) && file.write(content) == content.size() && file.resize(content.size())
        && file.flush())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

} // namespace

FileRead readDataFile(const QString &fullPath)
{
    FileRead r;
    const SharedRead read = readSharedFile(fullPath, kDataFileLimit);
    switch (read.status) {
    case SharedRead::Ok:
        noteFileRead(fullPath, read.stamp, read.bytes);
        r.status = FileRead::Ok;
        r.bytes = read.bytes;
        break;
    case SharedRead::Missing:
        noteFileRead(fullPath, FileStamp{}, {});
        break;
    case SharedRead::NotRegular:
        r.status = FileRead::Refused;
        r.reason = notRegularReason();
        break;
    case SharedRead::TooLarge:
        r.status = FileRead::Refused;
        r.reason = tooLargeReason(read.stamp.size);
        break;
    case SharedRead::Unreadable:
        r.status = FileRead::Unreadable;
        r.reason = read.reason;
        break;
    }
    return r;
}

QString refusalMessage(const QString &fullPath, const QString &reason)
{
    return QStringLiteral("Файл \"%1\" не может быть прочитан: %2").arg(fullPath, reason);
}

std::optional<QByteArray> readRecordFile(const QString &fullPath, const QString &what)
{
    FileRead read = readDataFile(fullPath);
    switch (read.status) {
    case FileRead::Missing:
        return std::nullopt;
    case FileRead::Refused:
        raise(refusalMessage(fullPath, read.reason));
    case FileRead::Unreadable:
        raise(QStringLiteral("Не удалось прочитать %1 \"%2\": %3").arg(what, fullPath, read.reason));
    case FileRead::Ok:
        break;
    }
    return std::move(read.bytes);
}

namespace {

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

enum class Patch { Whole, Written, Failed }; // Whole: to be written whole, by replacing it

// A change of a few bytes within one block is written over (or after) those
// bytes alone: on a share a save then moves them, not the whole file twice,
// and needs no folder sync. A power cut leaves the block as it was or as it is now, and a
// save is reported only once synced.
Patch patchInPlace(const QString &fullPath, const QByteArray &content)
{
    const std::optional<QByteArray> before = contentKnownWithLock(fullPath);
    const std::optional<Span> span = before ? smallSpan(*before, content) : std::nullopt;
    // After a read in part the file may have grown past what was known: nothing is added at its end then.
    if (!span || (span->begin + span->size > before->size() && readInPartWithLock(fullPath)))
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
    noteFileWritten(fullPath, content);
    return Patch::Written;
}

} // namespace

void tidyBeforeFirstWrite(const QString &fullPath)
{
    if (beginFileChange(fullPath))
        removeLeftCopies(fullPath);
}

bool knownStillStands(const QString &fullPath, const QByteArray &known, qsizetype begin, qsizetype end)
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
    noteFileRead(fullPath, read.stamp, known, true);
    return true;
}

bool replaceFile(const QString &fullPath, const QByteArray &content, QString *reason)
{
    tidyBeforeFirstWrite(fullPath);
    switch (patchInPlace(fullPath, content)) {
    case Patch::Written:
        return true;
    case Patch::Failed:
        if (readInPartWithLock(fullPath)) { // a whole replacement would put back what it did not read
            if (reason)
                *reason = QStringLiteral("Unknown error");
            return false;
        }
        break;
    case Patch::Whole:
        if (readInPartWithLock(fullPath))
            redoChange(fullPath); // on the file read whole
        break;
    }
    const auto giveUp = std::chrono::steady_clock::now() + lockTimings().replaceFor;
    for (;;) {
        // A robbed holder stops before its rename; its copy is discarded.
        const Replacement r = replaceThroughTemporary(fullPath, content, [&] { confirmLockHeld(fullPath); });
        if (r.status == Replacement::Done) {
            if (!syncFolderWhenChangeEnds(fullPath))
                syncFolderOf(fullPath);
            noteFileWritten(fullPath, content);
            return true;
        }
        if (reason)
            *reason = r.reason;
        // Windows and SMB servers refuse the rename while another program has
        // the file open: a reader of this program for a moment; an older
        // version of it, an antivirus or a backup that does not share the
        // file's removal for longer. They let go within moments, as a rule.
        if (r.status == Replacement::RenameFailed && openFilesBlockRenames(fullPath)) {
            if (std::chrono::steady_clock::now() < giveUp) {
                QThread::msleep(20);
                continue;
            }
            if (heldOpenElsewhere(fullPath))
                raise(QStringLiteral("Файл \"%1\" не изменен: другая программа держит его открытым и не дает "
                                     "заменить (другая версия этой программы, антивирус, резервное копирование). "
                                     "Повторите действие; если сообщение повторяется, проверьте, какая программа "
                                     "открывает файл")
                          .arg(fullPath));
        }
        break;
    }
    if (!renameRefusedInStickyFolder(fullPath))
        return false;
    confirmLockHeld(fullPath);
    if (!rewriteInPlace(fullPath, content, reason))
        return false;
    noteFileWritten(fullPath, content);
    return true;
}

void adoptFolderMode(int fd, const QString &fullPath) { adoptNewFileMode(fd, fullPath); }

} // namespace larendo::platform
