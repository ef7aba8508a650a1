/*
 * Splits and joins line files and puts the whole-file reads and replacements of wholefile.h behind
 * two families of failure texts. List files go through loadLines and saveText and raise "Cannot
 * open file" or "Cannot create file" with a reason and an explanation. Whole reads, whole writes
 * and log appends go through readWholeFile, writeWholeFile and appendLine and raise the short
 * ErrorKind texts that raiseIoError picks from the state of the path. Both splitters and
 * forEachLine walk lines with lineAt, so bytes and decoded text break at the same places.
 */
#include "textfile.h"

#include "error.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larendo::platform {

namespace {

// An empty system text becomes "Unknown error", so the message never has an empty reason between
// its periods.
QString systemReason(const QFileDevice &file)
{
    const QString reason = file.errorString();
    return reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}

// The short texts of sequential file access, chosen by what is wrong with the path.
[[noreturn]] void raiseIoError(const QString &fullPath, bool forWriting)
{
    // The checks run in order: a missing folder is PathNotFound even for a read, and a missing
    // file counts only when reading, since a write would make it. A folder at the path, or a file
    // without the needed permission, is AccessDenied; anything else is IoError.
    const QFileInfo info(fullPath);
    if (!info.dir().exists())
        raise(ErrorKind::PathNotFound);
    if (!forWriting && !info.exists())
        raise(ErrorKind::FileNotFound);
    if (info.exists() && (info.isDir() || !(forWriting ? info.isWritable() : info.isReadable())))
        raise(ErrorKind::AccessDenied);
    raise(ErrorKind::IoError);
}

[[noreturn]] void raiseCannotCreate(const QString &fullPath, QString reason)
{
    // Trailing periods are cut so the reason joins with ". " once, e.g. "Access denied." becomes
    // "Access denied".
    while (reason.endsWith(u'.'))
        reason.chop(1);
    raise(QStringLiteral("Cannot create file \"%1\". %2. %3").arg(fullPath, reason, notWrittenExplanation(fullPath)));
}

} // namespace

namespace {

template <typename Lines, typename Text>
Lines splitAtLineEnds(const Text &text)
{
    Lines lines;
    lines.reserve(text.count(u'\n') + 1);
    // The loop stops at the end of the text, so an empty text gives no lines and a final break
    // adds no empty line: "a\r\nb" gives "a" and "b", and "a\r\n" gives only "a".
    for (qsizetype begin = 0; begin < text.size();) {
        const LineBounds line = lineAt(text, begin);
        lines.append(text.mid(line.begin, line.end - line.begin));
        begin = line.next;
    }
    return lines;
}

} // namespace

QList<QByteArray> splitLines(const QByteArray &content) { return splitAtLineEnds<QList<QByteArray>>(content); }

void forEachLine(QByteArrayView content, const std::function<bool(QByteArrayView line)> &visit)
{
    for (qsizetype begin = 0; begin < content.size();) {
        const LineBounds line = lineAt(content, begin);
        // The views point into content and stay valid only while it does.
        if (!visit(content.sliced(line.begin, line.end - line.begin)))
            return;
        begin = line.next;
    }
}

QStringList splitLines(const QString &text) { return splitAtLineEnds<QStringList>(text); }

// The last line gets CR LF too; an empty list gives an empty text.
QByteArray joinLines(const QList<QByteArray> &lines)
{
    QByteArray content;
    for (const QByteArray &line : lines) {
        content += line;
        content += "\r\n";
    }
    return content;
}

QByteArray withLineAppended(const QByteArray &text, const QByteArray &line)
{
    // The scan stops at the first break that is not CR LF. For example, "a\r\nb\n" has a lone LF,
    // so it is split and rejoined as "a\r\nb\r\nline\r\n". A text "a" without an end skips the
    // scan and becomes "a\r\nline\r\n".
    bool everyLineEndsInCrLf = text.isEmpty() || text.endsWith("\r\n");
    const char *data = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; everyLineEndsInCrLf && i < n; ++i) {
        if (data[i] == '\r')
            everyLineEndsInCrLf = i + 1 < n && data[++i] == '\n';
        else if (data[i] == '\n')
            everyLineEndsInCrLf = false;
    }
    if (!everyLineEndsInCrLf)
        return joinLines(splitLines(text) << line);
    QByteArray appended;
    appended.reserve(n + line.size() + 2);
    return appended.append(text).append(line).append("\r\n");
}

QList<QByteArray> loadLines(const QString &fullPath)
{
    const FileRead r = readDataFile(fullPath);
    if (r.status != FileRead::Ok)
        raiseCannotOpen(fullPath, r);
    return splitLines(r.bytes);
}

void raiseCannotOpen(const QString &fullPath, const FileRead &read)
{
    QString reason = read.reason;
    // A missing file's FileRead carries no reason, so the file is opened only to get the system's
    // text. A refused file's Russian reason gets a capital letter because it starts a sentence.
    if (read.status == FileRead::Missing) {
        QFile file(fullPath);
        file.open(QIODevice::ReadOnly); // only for the system's reason
        reason = systemReason(file);
    } else if (read.status == FileRead::Refused) {
        reason = reason.left(1).toUpper() + reason.mid(1);
    }
    while (reason.endsWith(u'.'))
        reason.chop(1);
    raise(QStringLiteral("Cannot open file \"%1\". %2. %3").arg(fullPath, reason, notReadExplanation(fullPath)));
}

void saveText(const QString &fullPath, const QByteArray &content)
{
    QString reason;
    // replaceFile may also throw its own held-open message, and that passes through here
    // unchanged.
    if (!replaceFile(fullPath, content, &reason))
        raiseCannotCreate(fullPath, reason);
}

void saveText(FileChange &change, const QString &fullPath, const QByteArray &content)
{
    QString reason;
    if (!change.replace(fullPath, content, &reason))
        raiseCannotCreate(fullPath, reason);
}

QByteArray readWholeFile(const QString &fullPath)
{
    const FileRead r = readDataFile(fullPath);
    // A refused file gets the Russian refusal message; a missing or unreadable one gets a short
    // kind that is judged afresh from the path.
    if (r.status == FileRead::Refused)
        raise(refusalMessage(fullPath, r.reason));
    if (r.status != FileRead::Ok)
        raiseIoError(fullPath, false);
    return r.bytes;
}

void writeWholeFile(const QString &fullPath, const QByteArray &content)
{
    // No reason is asked for: raiseIoError infers the kind from the path after the failure.
    if (!replaceFile(fullPath, content))
        raiseIoError(fullPath, true);
}

void writeWholeFile(FileChange &change, const QString &fullPath, const QByteArray &content)
{
    if (!change.replace(fullPath, content))
        raiseIoError(fullPath, true);
}

void appendLine(FileChange &change, const QString &fullPath, const QByteArray &line)
{
    // CR LF is added here whatever the file's last line ends with.
    switch (change.append(fullPath, line + "\r\n")) {
    case FileChange::Appended::Done:
        return;
    // A device or pipe gets the refusal text; a file that was not opened or not written falls
    // through to the short kind.
    case FileChange::Appended::NotRegular: // never opened
        raise(refusalMessage(fullPath, QStringLiteral("это не обычный файл, а устройство или канал")));
    case FileChange::Appended::NotOpened:
    case FileChange::Appended::Failed:
        break;
    }
    raiseIoError(fullPath, true);
}

bool fileExists(const QString &fullPath)
{
    const QFileInfo info(fullPath);
    // A folder at the path counts as no file.
    return info.exists() && !info.isDir();
}

} // namespace larendo::platform
