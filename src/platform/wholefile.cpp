/*
 * Maps the shared reader's outcome to FileRead statuses with Russian reasons, and replaces whole
 * files through a temporary and a rename. readDataFile reads with readSharedFile capped at
 * kDataFileLimit, and fileReadOf maps the status; readRecordFile and textfile.cpp raise on top of
 * that. replaceWhole repeats replaceThroughTemporary while open files block the rename and the
 * deadline has not passed. After that it hands the write to throughHandle, raises HeldOpen, or
 * rewrites in place in a sticky folder. A test play set by setWritePlay is asked on each try, and
 * by writeOver, to act as if the file were held or the write cut short.
 */
#include "wholefile.h"
#include "wholefile_p.h"

#include "error.h"
#include "filelock.h"

#include <QFile>
#include <QThread>

#include <chrono>
#include <optional>

namespace larendo::platform {

namespace {

QString notRegularReason() { return QStringLiteral("это не обычный файл, а устройство, канал или папка"); }

// Sizes are whole megabytes rounded down: 70,000,000 bytes shows as 66 against the limit's 64.
QString tooLargeReason(qint64 size)
{
    return QStringLiteral("его размер %1 МБ больше допустимых %2 МБ")
        .arg(size / (1024 * 1024))
        .arg(kDataFileLimit / (1024 * 1024));
}

bool rewriteInPlace(const QString &fullPath, const QByteArray &content, QString *reason)
{
    QFile file(fullPath);
    // The steps short-circuit, so errorString reports the first one that failed. resize cuts off
    // the tail of a longer old file.
    if (file.open(QIODevice::ReadWrite) && file.write(content) == content.size() && file.resize(content.size())
        && file.flush())
        return true;
    if (reason)
        *reason = file.errorString();
    return false;
}

} // namespace

FileRead fileReadOf(const SharedRead &read)
{
    // The status defaults to Missing, so the Missing case leaves bytes and reason empty.
    FileRead r;
    switch (read.status) {
    case SharedRead::Ok:
        r.status = FileRead::Ok;
        r.bytes = read.bytes;
        break;
    case SharedRead::Missing:
        break;
    case SharedRead::NotRegular:
        r.status = FileRead::Refused;
        r.reason = notRegularReason();
        break;
    case SharedRead::TooLarge:
        r.status = FileRead::Refused;
        // The size reported is the one in the read's stamp.
        r.reason = tooLargeReason(read.stamp.size);
        break;
    case SharedRead::Unreadable:
        r.status = FileRead::Unreadable;
        r.reason = read.reason;
        break;
    }
    return r;
}

FileRead readDataFile(const QString &fullPath) { return fileReadOf(readSharedFile(fullPath, kDataFileLimit)); }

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
    // The bytes are moved out of the local read rather than copied.
    return std::move(read.bytes);
}

namespace {

// This is empty unless a test sets it, and then playedWrite answers AsItIs.
WritePlay writePlay;

PlayedWrite playedWrite(const QString &fullPath) { return writePlay ? writePlay(fullPath) : PlayedWrite::AsItIs; }

// Under a lock a rename refused for an open file is tried once more after
// this pause: this program's readers hold the file a moment (under Wine and
// on a share they block a rename), and a replacement shows readers the old
// file or the new one, never a mix. Then the file is written through its own
// handle. (Each try writes the whole file to a temporary.)
constexpr std::chrono::milliseconds kRenameRetryUnderLock{20};

} // namespace

void setWritePlay(WritePlay play) { writePlay = std::move(play); }

InPlace writeOver(const QString &fullPath, qint64 offset, QByteArrayView bytes, qint64 size,
                  const std::function<void()> &opened)
{
    // HeldDenyingWrites reports HeldOpen without touching the file. CutShort writes the first half
    // of the bytes, e.g. 10 of 20, and then throws PlayedCrash.
    switch (playedWrite(fullPath)) {
    case PlayedWrite::AsItIs:
    case PlayedWrite::HeldSharingWrites:
        break;
    case PlayedWrite::HeldDenyingWrites:
        return InPlace::HeldOpen;
    case PlayedWrite::CutShort:
        writeInPlace(fullPath, offset, bytes.first(bytes.size() / 2), -1, opened);
        throw PlayedCrash{};
    }
    return writeInPlace(fullPath, offset, bytes, size, opened);
}

QString heldOpenMessage(const QString &fullPath)
{
    const QStringList programs = programsHoldingOpen(fullPath);
    // With no program names from the system, the text lists the usual kinds of holders instead.
    if (programs.isEmpty())
        return QStringLiteral("Файл \"%1\" не изменен: другая программа держит его открытым и не дает "
                              "записать (табличный редактор, антивирус, резервное копирование, другая версия "
                              "этой программы). Закройте ее и повторите действие")
            .arg(fullPath);
    return QStringLiteral("Файл \"%1\" не изменен: другая программа держит его открытым и не дает записать: %2. "
                          "Закройте ее и повторите действие")
        .arg(fullPath, programs.join(QStringLiteral(", ")));
}

Replaced replaceWhole(const QString &fullPath, const QByteArray &content, QString *reason,
                      const std::function<void()> &beforeWrite, const ThroughHandle &throughHandle)
{
    // The deadline is fixed once before the loop: 20 ms under a lock, otherwise
    // lockTimings().replaceFor.
    const auto giveUp =
        std::chrono::steady_clock::now() + (throughHandle ? kRenameRetryUnderLock : lockTimings().replaceFor);
    for (;;) {
        // Any played state but AsItIs skips the real try and counts as a rename refused with
        // "Access denied", so the retry path runs without touching the file.
        const bool held = playedWrite(fullPath) != PlayedWrite::AsItIs;
        const Replacement r = held ? Replacement{Replacement::RenameFailed, QStringLiteral("Access denied")}
                                   : replaceThroughTemporary(fullPath, content, beforeWrite);
        if (r.status == Replacement::Done)
            return Replaced::Renamed;
        if (reason)
            *reason = r.reason;
        // Windows and SMB servers refuse the rename while another program has
        // the file open: a reader of this program for a moment; an older
        // version of it, an antivirus, a backup or a spreadsheet program for
        // longer.
        if (r.status == Replacement::RenameFailed && (held || openFilesBlockRenames(fullPath))) {
            // Each retry after the 20 ms pause writes the whole temporary again.
            if (std::chrono::steady_clock::now() < giveUp) {
                QThread::msleep(static_cast<unsigned long>(kRenameRetryUnderLock.count()));
                continue;
            }
            // Once the time is up, the handle's answer is the result; HeldOpen is thrown only if
            // heldOpenElsewhere confirms it, otherwise the sticky-folder check decides.
            if (throughHandle)
                return throughHandle(reason);
            if (heldOpenElsewhere(fullPath))
                throw PlatformError(heldOpenMessage(fullPath), ErrorKind::HeldOpen);
        }
        break;
    }
    // reason keeps the last try's text when the result is Failed.
    if (!renameRefusedInStickyFolder(fullPath))
        return Replaced::Failed;
    if (throughHandle)
        return throughHandle(reason);
    beforeWrite();
    return rewriteInPlace(fullPath, content, reason) ? Replaced::Rewritten : Replaced::Failed;
}

bool replaceFile(const QString &fullPath, const QByteArray &content, QString *reason)
{
    const Replaced replaced = replaceWhole(fullPath, content, reason, [] {});
    // Only a rename needs the folder synced; a rewrite in place counts as success without it.
    if (replaced == Replaced::Renamed)
        syncFolderOf(fullPath);
    return replaced != Replaced::Failed;
}

} // namespace larendo::platform
