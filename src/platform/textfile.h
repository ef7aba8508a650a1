#pragma once
// Line-oriented text files of Windows-1251 bytes. Paths are resolved native
// paths (see dataPath). Failures raise the texts the user knows:
//   list loading and saving: "Cannot open file "<path>". <reason>",
//                            (also for a device, FIFO, folder or a file
//                            above the data file limit, with a Russian reason),
//                            "Cannot create file "<path>". <reason>";
//   sequential reading and appending: "File not found", "Path not found",
//                            "Access denied" or "I/O error".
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

// Loads every line of a list file ("Cannot open file ...").
QList<QByteArray> loadLines(const QString &fullPath);
// The same file unsplit, for searching it where it lies.
QByteArray loadText(const QString &fullPath);

// Replaces a list file crash-safely, every line ended by CR LF ("Cannot create file ...").
void saveLines(const QString &fullPath, const QList<QByteArray> &lines);
// The same with the text as it is to stand in the file (any file of bytes).
void saveText(const QString &fullPath, const QByteArray &content);

// The text of lines with line appended, every line ended by CR LF: the text
// as joinLines(splitLines(text) + line) gives it, without splitting a text
// whose lines all end so already.
QByteArray withLineAppended(const QByteArray &text, const QByteArray &line);

// Reads a text file for sequential use: its first line, or every line.
QByteArray readFirstLine(const QString &fullPath);
QList<QByteArray> readAllLines(const QString &fullPath);

// The whole file as bytes, for text whose encoding is still to be found out.
QByteArray readWholeFile(const QString &fullPath);

// Replaces a text file crash-safely with the lines, each ended by CR LF.
void rewriteText(const QString &fullPath, const QList<QByteArray> &lines);

// Appends one line and CR LF, creating the file when it is missing.
void appendLine(const QString &fullPath, const QByteArray &line);

bool fileExists(const QString &fullPath);

} // namespace larendo::platform
