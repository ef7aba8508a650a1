#pragma once
// A source text as a teacher's editor saved it: Windows-1251, UTF-8 (with or
// without a byte-order mark) or UTF-16 with a mark, in the native layout
// (answers "A)" ... "E)", the correct one ending in "*") or as a bank of the
// common "ANSWER: X" kind (answers "A." or "A)", the correct one named by a
// line "ANSWER: X" after them). Both come out as the native lines the test
// builder reads, one line for one line, so that problems keep their numbers.
#include "quiz/testfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace larendo::admin {

enum class SourceEncoding {
    Windows1251,
    Utf8, // no mark; told by its byte sequences
    Utf8WithMark,
    Utf16, // little- or big-endian, told by its mark (or, without one, by where its NUL bytes stand)
};

// Decided by content: a mark first, then NUL bytes (only UTF-16 has them),
// then whether the bytes are UTF-8 with at least one character beyond ASCII;
// anything else is Windows-1251.
SourceEncoding detectEncoding(const QByteArray &bytes);

// The text decoded as detectEncoding finds it written, without its mark.
QString decodedText(const QByteArray &bytes);

// "Windows-1251", "UTF-8" ... for messages.
QString encodingName(SourceEncoding encoding);

struct SourceLines {
    QList<QByteArray> lines;                      // Windows-1251, native layout
    QList<larendo::quiz::SourceProblem> problems; // found while reading; they refuse the source
    SourceEncoding encoding = SourceEncoding::Windows1251;
    bool answerLines = false; // the "ANSWER: X" kind
};

// The text as native Windows-1251 lines. A line holding a character the code
// page lacks is a problem of that line.
SourceLines readSourceText(const QByteArray &bytes);

// The lines of a source text written from a test file (native layout, a
// separator line after each question), made such that readSourceText reads
// them back as they are and the builder can store them: a byte the source
// text cannot keep (NUL, which would make the whole text read as UTF-16, and
// the bytes a test file cannot store) becomes a blank, each with a note
// naming its question; a text that would be taken for UTF-8 is written as
// UTF-8 with a byte-order mark instead.
struct KeptSource {
    QList<QByteArray> lines; // to be written with CR LF after each
    QStringList notes;       // "Вопрос N: ..."
};
KeptSource keptSourceText(QList<QByteArray> lines);

} // namespace larendo::admin
