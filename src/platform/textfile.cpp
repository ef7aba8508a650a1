#include "textfile.h"

#include "error.h"
#include "filelock.h"
#include "wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace larendo::platform {

namespace {

QString systemReason(const QFileDevice &file)
{
    const QString reason = file.errorString();
    return reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}

// The short texts of sequential file access, chosen by what is wrong with the path.
[[noreturn]] void raiseIoError(const QString &fullPath, bool forWriting)
{
    const QFileInfo info(fullPath);
    if (!info.dir().exists())
        raise(ErrorKind::PathNotFound);
    if (!forWriting && !info.exists())
        raise(ErrorKind::FileNotFound);
    if (info.exists() && (info.isDir() || !(forWriting ? info.isWritable() : info.isReadable())))
        raise(ErrorKind::AccessDenied);
    raise(ErrorKind::IoError);
}

bool syncToDisk(const QFile &file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0 || errno == EINVAL; // EINVAL: a file system that cannot sync
#else
    Q_UNUSED(file);
    return true;
#endif
}

QByteArray joinLines(const QList<QByteArray> &lines)
{
    QByteArray content;
    for (const QByteArray &line : lines) {
        content += line;
        content += "\r\n";
    }
    return content;
}

QByteArray readSequential(const QString &fullPath)
{
    const FileRead r = readDataFile(fullPath);
    if (r.status == FileRead::Refused)
        raise(refusalMessage(fullPath, r.reason));
    if (r.status != FileRead::Ok)
        raiseIoError(fullPath, false);
    return r.bytes;
}

} // namespace

namespace {

template <typename Lines, typename Text>
Lines splitAtLineEnds(const Text &text)
{
    Lines lines;
    lines.reserve(text.count(u'\n') + 1);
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
        if (!visit(content.sliced(line.begin, line.end - line.begin)))
            return;
        begin = line.next;
    }
}

QStringList splitLines(const QString &text) { return splitAtLineEnds<QStringList>(text); }

QList<QByteArray> loadLines(const QString &fullPath) { return splitLines(loadText(fullPath)); }

QByteArray loadText(const QString &fullPath)
{
    const FileRead r = readDataFile(fullPath);
    if (r.status == FileRead::Ok)
        return r.bytes;
    QString reason = r.reason;
    if (r.status == FileRead::Missing) {
        QFile file(fullPath);
        file.open(QIODevice::ReadOnly); // only for the system's reason
        reason = systemReason(file);
    } else if (r.status == FileRead::Refused) {
        reason = reason.left(1).toUpper() + reason.mid(1);
    }
    while (reason.endsWith(u'.'))
        reason.chop(1);
    raise(QStringLiteral("Cannot open file \"%1\". %2. %3").arg(fullPath, reason, notReadExplanation(fullPath)));
}

void saveLines(const QString &fullPath, const QList<QByteArray> &lines) { saveText(fullPath, joinLines(lines)); }

void saveText(const QString &fullPath, const QByteArray &content)
{
    QString reason;
    if (!replaceFile(fullPath, content, &reason)) {
        while (reason.endsWith(u'.'))
            reason.chop(1);
        raise(
            QStringLiteral("Cannot create file \"%1\". %2. %3").arg(fullPath, reason, notWrittenExplanation(fullPath)));
    }
}

QByteArray withLineAppended(const QByteArray &text, const QByteArray &line)
{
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

QByteArray readFirstLine(const QString &fullPath)
{
    const QList<QByteArray> lines = splitLines(readSequential(fullPath));
    return lines.isEmpty() ? QByteArray() : lines.first();
}

QList<QByteArray> readAllLines(const QString &fullPath) { return splitLines(readSequential(fullPath)); }

QByteArray readWholeFile(const QString &fullPath) { return readSequential(fullPath); }

void rewriteText(const QString &fullPath, const QList<QByteArray> &lines)
{
    if (!replaceFile(fullPath, joinLines(lines)))
        raiseIoError(fullPath, true);
}

void appendLine(const QString &fullPath, const QByteArray &line)
{
    tidyBeforeFirstWrite(fullPath);
    confirmLockHeld(fullPath); // before the open, which makes a missing file
    const QFileInfo info(fullPath);
    if (info.exists() && !info.isFile() && !info.isDir()) // a device or FIFO: never opened
        raise(refusalMessage(fullPath, QStringLiteral("это не обычный файл, а устройство или канал")));
    const bool created = !info.exists();
    QFile file(fullPath);
    if (info.isDir() || !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        raiseIoError(fullPath, true);
    if (created)
        adoptFolderMode(file.handle(), fullPath);
    const qint64 before = file.size();
    const QByteArray record = line + "\r\n";
    // Synced: a power cut must not undo a record already reported as kept.
    if (file.write(record) != record.size() || !file.flush() || !syncToDisk(file)) {
        // A torn record would glue the next one to it: the file goes back to what it was.
        file.resize(before);
        raiseIoError(fullPath, true);
    }
}

bool fileExists(const QString &fullPath)
{
    const QFileInfo info(fullPath);
    return info.exists() && !info.isDir();
}

} // namespace larendo::platform
