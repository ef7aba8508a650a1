#pragma once
// Test files: sections "1", "2", ... with the keys q, a1 ... a5 and ap, and
// section inf with vsego, every value encoded by the store; and their
// production from a plain-text source (question lines, answer lines "A)" ...
// "E)" with the correct one ending in "*", separators "********").
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include "testsettings.h"

namespace larendo::quiz {

struct SourceProblem {
    int line = 0;   // 1-based line number in the source text; 0 for the text as a whole
    QString reason; // Russian, e.g. "вопрос без отмеченного ответа"
};

struct BuildResult {
    bool ok = false;
    int questionCount = 0;         // question lines read (the progress label's number)
    QList<SourceProblem> problems; // empty when ok
    // The problems as lines "Строка 12: ...", one per problem.
    QString problemText() const;
};

// Checks the whole source text and, when it is sound, writes the test file at
// file (a full path) in one crash-safe replacement; keys written replace their
// old values and sections not written stay as they were. Nothing is written
// when the source is refused. Raises the platform's error when the file
// cannot be written.
//
// Every question line starts a fresh record: answers it lacks are stored
// empty, and vsego is the number of question lines. A source is refused when a
// question has no answer line or no marked answer, when the marked answer is
// one the question lacks, when an answer line stands before the first
// question, when a line holds a byte the store cannot keep, or when it holds
// no question at all.
//
// known holds problems the caller found while reading the text (a character
// its encoding could not carry ...); they refuse the source like the others.
// A line that begins with a Cyrillic letter looking like A, B, C or E and ")"
// is refused with a hint, as the answer line it was meant to be.
//
// settings, when given, are written into section inf in the same replacement.
BuildResult buildTestFile(const QList<QByteArray> &sourceLines, const QString &file,
                          const QList<SourceProblem> &known = {},
                          const std::optional<TestSettings> &settings = std::nullopt);

// The same checks without writing anything: ok when buildTestFile would write.
BuildResult checkTestSource(const QList<QByteArray> &sourceLines, const QList<SourceProblem> &known = {});

// ---- back to text: a test file as the source text that builds it again

struct SourceText {
    QList<QByteArray> lines; // Windows-1251, one block per question, the answer marked by "*"
    int questionCount = 0;   // the questions asked: sections 1 ... vsego
    QStringList notes;       // what will not build back unchanged, e.g. "Вопрос 3: ..."
};

// The source text of a test file's content (its bytes as stored). Building
// these lines into a new file gives the same questions, answers and correct
// numbers. Raises when vsego is missing, not an integer or below 1.
SourceText sourceTextOf(const QByteArray &testFileContent);

// ---- the files of a course's tests (a run reads its test whole: test.h)

// The folder of the course's tests, as a data path of the course (platform::Course).
inline constexpr const char *kTestFolder = "\\data\\tests";

// The file of a test, as a data path of the course: folder + "\" + name + ".ini"
// (the course's "\data\tests\test1.ini" by default). The one place that
// names test files.
QByteArray testFileOf(const QByteArray &testName, const QByteArray &folder = kTestFolder);

// The answer number (1 ... 5) of a Cyrillic capital (a Windows-1251 byte) that
// looks like the Latin letter of an answer: А, В, С, Е; 0 for any other byte.
int lookAlikeAnswer(char byte);

// The text of a stored answer without the letter and ")" it begins with.
QByteArray answerBody(const QByteArray &storedAnswer);
// The stored answer as shown at screen position 1 ... 5: its own letter
// replaced by the position's, so shuffled answers read A ... E from the top.
QByteArray answerAt(const QByteArray &storedAnswer, int position);

} // namespace larendo::quiz
