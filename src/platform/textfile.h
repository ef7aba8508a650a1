#pragma once
// Line-oriented text files of Windows-1251 bytes. Paths are resolved native
// paths (see dataPath). Each kind of file keeps the failure texts its users
// know, and has one door for reading and one for writing:
//   list files (the user list, the test log) and exports:
//       loadLines, saveText: "Cannot open file "<path>". <reason>. <what to
//       do>" (also for a device, FIFO, folder or a file above the data file
//       limit, with a Russian reason), "Cannot create file "<path>". ...";
//   text read and written in one go (the settings line, a source text) and
//   records appended to a log:
//       readWholeFile, writeWholeFile, appendLine: "File not found", "Path
//       not found", "Access denied" or "I/O error", each with its ErrorKind.
// A read that must not raise is readDataFile's (wholefile.h); a write that is
// part of a change of a shared file takes the FileChange of its lock.
#include "filechange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace larendo::platform {

// The line that starts at begin: [begin, end) without its break, and where
// the next line starts. The one line splitter: a break is CR LF, a lone CR or
// a lone LF, in bytes and in decoded text alike.
struct LineBounds {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

template <typename Text>
LineBounds lineAt(const Text &text, qsizetype begin)
{
    const qsizetype n = text.size();
    qsizetype end = begin;
    while (end < n && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    qsizetype next = end;
    if (next < n)
        next += (text[next] == u'\r' && next + 1 < n && text[next + 1] == u'\n') ? 2 : 1;
    return {begin, end, next};
}

// Splits at CR LF, lone CR and lone LF; a last line without an end counts.
QList<QByteArray> splitLines(const QByteArray &content);

// The same lines handed to visit one by one, without their ends and without
// a copy, for files of many lines; stops early when visit gives false.
void forEachLine(QByteArrayView content, const std::function<bool(QByteArrayView line)> &visit);
// The same for decoded text.
QStringList splitLines(const QString &text);

// Every line followed by CR LF: the text of a line file.
QByteArray joinLines(const QList<QByteArray> &lines);

// The text of lines with line appended, every line ended by CR LF: the text
// as joinLines(splitLines(text) + line) gives it, without splitting a text
// whose lines all end so already.
QByteArray withLineAppended(const QByteArray &text, const QByteArray &line);

// List files and exports ("Cannot open file ...", "Cannot create file ...").
// Every line of a list file.
QList<QByteArray> loadLines(const QString &fullPath);
// The same error for a list file that a change read (FileChange::read) and did not get.
[[noreturn]] void raiseCannotOpen(const QString &fullPath, const FileRead &read);
// Replaces a file crash-safely with content; the second as part of a change under a lock.
void saveText(const QString &fullPath, const QByteArray &content);
void saveText(FileChange &change, const QString &fullPath, const QByteArray &content);

// Text read and written in one go, and log records ("File not found" ...).
// The whole file as bytes: a line of settings, a text whose encoding is still to be found out.
QByteArray readWholeFile(const QString &fullPath);
// Replaces a file crash-safely with content; the second as part of a change under a lock.
void writeWholeFile(const QString &fullPath, const QByteArray &content);
void writeWholeFile(FileChange &change, const QString &fullPath, const QByteArray &content);
// Appends one line and CR LF as part of a change under a lock, making the file when it is missing.
void appendLine(FileChange &change, const QString &fullPath, const QByteArray &line);

bool fileExists(const QString &fullPath);

} // namespace larendo::platform
