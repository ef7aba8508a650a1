/*
 * Converts between a test's plain-text source and its encoded INI file, both ways. Building: parse
 * walks the lines once, starting a Record at each line that is not an answer line and attaching
 * answer lines to the last record while noting per-line problems. checkRecords then adds
 * per-question problems and sorts everything by line. Only when no problem remains does
 * buildTestFile turn the records into writes for sections 1 ... n and inf, settings appended, and
 * write them in one call. sourceTextOf goes back from decoded values to lines, noting what would
 * not build back unchanged.
 */
#include "testfile.h"

#include "access/cipher.h"
#include "platform/convert.h"
#include "platform/error.h"
#include "platform/inifile.h"
#include "platform/textfile.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace larendo::quiz {

int lookAlikeAnswer(char byte)
{
    // Compared as unsigned so the switch works whether char is signed or not; only four answers
    // have a look-alike, so 4 is never returned.
    switch (static_cast<unsigned char>(byte)) {
    case 0xC0:
        return 1; // А
    case 0xC2:
        return 2; // В
    case 0xD1:
        return 3; // С
    case 0xC5:
        return 5; // Е
    default:
        return 0;
    }
}

namespace {

using access::EncodedWrite;

// A line of exactly these eight asterisks is skipped when parsing; sourceTextOf writes one after
// each question.
constexpr char kSeparator[] = "********";
constexpr int kAnswers = 5;
const QByteArray kAnswerKeys[kAnswers] = {"a1", "a2", "a3", "a4", "a5"};

// The answer number 1 ... 5 of a line that begins with a Latin capital A ... E; 0 otherwise.
int letterNumber(const QByteArray &line)
{
    if (line.isEmpty() || line[0] < 'A' || line[0] > 'E')
        return 0;
    return line[0] - 'A' + 1;
}

// At least the letter and ")" are needed: "B)" alone counts, "B" or "b)" does not.
bool isAnswerLine(const QByteArray &line) { return line.size() >= 2 && letterNumber(line) != 0 && line[1] == ')'; }

// The answer number of a line that begins with a Cyrillic capital looking like
// a Latin answer letter, and ")": typed in the wrong keyboard layout.
int lookAlikeNumber(const QByteArray &line)
{
    if (line.size() < 2 || line[1] != ')')
        return 0;
    return lookAlikeAnswer(line[0]);
}

// The correct-answer number a line marks by a "*" at its very end; 0 when it marks none.
int markOf(const QByteArray &line) { return line.endsWith('*') ? letterNumber(line) : 0; }

// One question as the source text builds it.
struct Record {
    // The 1-based source line of the question line, where its per-question problems are reported.
    int line = 0; // where its question line stands
    QByteArray question;
    QByteArray answers[kAnswers];
    // Set by any answer line; an empty slot still counts as absent when the mark is checked.
    bool hasAnswer = false;
    int correct = 0; // 1 ... 5, 0 while nothing is marked
};

// 1 gives "A", 5 gives "E".
QString answerLetter(int number) { return QString(QLatin1Char(static_cast<char>('A' + number - 1))); }

// Reads the lines into records, noting problems of single lines as they come.
QList<Record> parse(const QList<QByteArray> &lines, QList<SourceProblem> &problems)
{
    QList<Record> records;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const int number = static_cast<int>(i + 1);
        // Blank lines and separators start nothing, so answers after a separator still join the
        // previous question.
        if (line.isEmpty() || line == kSeparator)
            continue;
        // Parsing goes on after this problem, so the line still gets its other checks.
        if (!access::isStorable(line))
            problems.append({number, QStringLiteral("строка содержит символ, который нельзя сохранить в файле теста")});
        const int lookAlike = lookAlikeNumber(line);
        if (lookAlike != 0) // refused; read as the answer it was meant to be, so no other problem follows from it
            problems.append({number, QStringLiteral("буква ответа должна быть латинской (A–E)")});
        // A look-alike line takes its look-alike number, a Latin answer line its letter's number;
        // 0 means a question line.
        const int answer = lookAlike != 0 ? lookAlike : isAnswerLine(line) ? letterNumber(line) : 0;
        if (answer >= 1 && answer <= kAnswers) {
            // The stray answer is dropped, and continue also skips the mark check below, which
            // would otherwise reach records.back() of an empty list.
            if (records.isEmpty()) {
                problems.append({number, QStringLiteral("вариант ответа стоит до первого вопроса")});
                continue;
            }
            QByteArray value = line;
            // The trailing "*" becomes a blank so the stored answer keeps its length; answerLine
            // turns that blank back into "*".
            if (value.endsWith('*'))
                value.back() = ' ';
            Record &r = records.back();
            r.answers[answer - 1] = value;
            r.hasAnswer = true;
            // markOf sees only Latin letters, so a look-alike's mark is taken here.
            if (lookAlike != 0 && line.endsWith('*'))
                r.correct = lookAlike;
        } else {
            // Every other line, even one repeating an earlier question, starts a new record with
            // no answers.
            records.append({number, line, {}, false, 0});
        }
        // For "C) text*" the mark is 3 and sets its own question's correct answer.
        if (const int mark = markOf(line))
            records.back().correct = mark; // a later mark in the same question wins
    }
    return records;
}

void checkRecords(const QList<Record> &records, QList<SourceProblem> &problems)
{
    for (const Record &r : records) {
        // At most one of these three problems is reported per question, the first that applies.
        if (!r.hasAnswer)
            problems.append({r.line, QStringLiteral("у вопроса нет ни одного варианта ответа")});
        else if (r.correct == 0)
            problems.append(
                {r.line, QStringLiteral("у вопроса не отмечен правильный ответ (звездочка в конце строки ответа)")});
        else if (r.answers[r.correct - 1].isEmpty())
            problems.append(
                {r.line, QStringLiteral("отмечен ответ %1), которого у вопроса нет").arg(answerLetter(r.correct))});
    }
    // Added only when nothing else was found, e.g. a text of only blank lines and separators; a
    // text of only answer lines already has its problems.
    if (records.isEmpty() && problems.isEmpty())
        problems.append({0, QStringLiteral("в тексте нет ни одного вопроса")});
    std::stable_sort(problems.begin(), problems.end(),
                     [](const SourceProblem &a, const SourceProblem &b) { return a.line < b.line; });
}

QList<EncodedWrite> writesOf(const QList<Record> &records)
{
    QList<EncodedWrite> writes;
    // Seven writes per question (q, five answers, ap) plus vsego.
    writes.reserve(records.size() * (kAnswers + 2) + 1);
    for (qsizetype k = 0; k < records.size(); ++k) {
        const Record &r = records[k];
        // Sections follow record order 1 ... n, so vsego is the number of question lines; empty
        // answers are written too, replacing old text in those keys.
        const QByteArray section = QByteArray::number(k + 1);
        writes.append({section, "q", r.question});
        for (int a = 0; a < kAnswers; ++a)
            writes.append({section, kAnswerKeys[a], r.answers[a]});
        writes.append({section, "ap", QByteArray::number(r.correct)});
    }
    writes.append({"inf", "vsego", QByteArray::number(records.size())});
    return writes;
}

} // namespace

QString BuildResult::problemText() const
{
    QStringList lines;
    for (const SourceProblem &p : problems) {
        // A line-0 problem gets no line prefix and has its first letter capitalised.
        if (p.line > 0)
            lines.append(QStringLiteral("Строка %1: %2").arg(p.line).arg(p.reason));
        else
            lines.append(p.reason.left(1).toUpper() + p.reason.mid(1));
    }
    return lines.join(u'\n');
}

namespace {

// records is filled for the caller, so buildTestFile writes exactly what was checked without
// parsing twice; known problems are merged with the new ones by the sort.
BuildResult check(const QList<QByteArray> &sourceLines, const QList<SourceProblem> &known, QList<Record> &records)
{
    BuildResult result;
    result.problems = known;
    records = parse(sourceLines, result.problems);
    result.questionCount = static_cast<int>(records.size());
    checkRecords(records, result.problems);
    // ok only when no problem of any kind remains, known ones included.
    result.ok = result.problems.isEmpty();
    return result;
}

} // namespace

BuildResult checkTestSource(const QList<QByteArray> &sourceLines, const QList<SourceProblem> &known)
{
    QList<Record> records;
    return check(sourceLines, known, records);
}

BuildResult buildTestFile(const QList<QByteArray> &sourceLines, const QString &file, const QList<SourceProblem> &known,
                          const std::optional<TestSettings> &settings)
{
    QList<Record> records;
    BuildResult result = check(sourceLines, known, records);
    if (result.ok) {
        QList<EncodedWrite> writes = writesOf(records);
        // Settings writes join the question writes in one list, so a single call writes both.
        if (settings)
            writes += testSettingsWrites(*settings);
        access::writeEncodedValues(writes, file);
    }
    return result;
}

namespace {

std::optional<QByteArray> storedValue(const QByteArray &content, const QByteArray &section, const QByteArray &key)
{
    // nullopt only when the key is absent; a present value is decoded by the store.
    const std::optional<QByteArray> stored = platform::iniValue(content, section, key);
    if (!stored)
        return std::nullopt;
    return access::decode(*stored);
}

// A value on one source line: line breaks (never in a file this program
// builds) become blanks.
QByteArray oneLine(QByteArray value, QStringList &notes, const QString &where)
{
    // Each break becomes one blank, so "\r\n" becomes two blanks.
    if (value.contains('\r') || value.contains('\n')) {
        value.replace('\r', ' ').replace('\n', ' ');
        notes.append(where + QStringLiteral(": перенос строки заменен пробелом"));
    }
    return value;
}

// The question line, with what would make the parser read it as something else.
QByteArray questionLine(const QByteArray &text, QStringList &notes, const QString &where)
{
    const QByteArray line = oneLine(text, notes, where);
    // Each case would parse differently: an empty or separator line is skipped, an answer-like
    // line joins the previous question, a trailing mark sets an answer. Only the first matching
    // note is given, and the line is returned as it is.
    if (line.isEmpty() || line == kSeparator)
        notes.append(where + QStringLiteral(": вопрос пуст или состоит из звездочек; впишите текст вопроса"));
    else if (isAnswerLine(line) || lookAlikeNumber(line) != 0)
        notes.append(where + QStringLiteral(": вопрос начинается как вариант ответа; измените его начало"));
    else if (markOf(line) != 0)
        notes.append(where + QStringLiteral(": звездочка в конце вопроса отмечает ответ; уберите ее"));
    return line;
}

// The line of answer number a (1 ... 5): its stored text, which begins with its
// letter and ")" in every file this program builds; the correct one ends in
// "*" where the build left a blank in its place.
QByteArray answerLine(const QByteArray &stored, int a, bool correct, QStringList &notes, const QString &where)
{
    QByteArray line = oneLine(stored, notes, where);
    // Slot 2 keeps "B)x" as it is; "x" or "C) x" in slot 2 gets "B) " prepended, so "C) x" becomes
    // "B) C) x".
    if (line.size() < 2 || line[0] != 'A' + a - 1 || line[1] != ')') {
        line.prepend(QByteArray(1, static_cast<char>('A' + a - 1)) + ") ");
        notes.append(
            where + QStringLiteral(": к ответу добавлена буква %1)").arg(QLatin1Char(static_cast<char>('A' + a - 1))));
    }
    // The correct answer "B) yes " becomes "B) yes*", and "B) yes" becomes "B) yes*" as well.
    if (correct) {
        if (line.endsWith(' '))
            line.back() = '*';
        else
            line.append('*');
    } else if (line.endsWith('*')) {
        // A "*" left on a wrong answer is kept but noted, because parsing would take it as the
        // mark.
        notes.append(where
                     + QStringLiteral(": звездочка в конце неверного ответа %1) отмечает его; уберите ее")
                           .arg(QLatin1Char(static_cast<char>('A' + a - 1))));
    }
    return line;
}

} // namespace

SourceText sourceTextOf(const QByteArray &testFileContent)
{
    const std::optional<QByteArray> total = storedValue(testFileContent, "inf", "vsego");
    if (!total)
        platform::raise(QStringLiteral("В файле теста не указано число вопросов (раздел inf, ключ vsego)"));
    const int count = platform::toInt(*total);
    if (count < 1)
        platform::raise(QStringLiteral("В файле теста число вопросов равно %1, а должно быть не меньше 1").arg(count));
    SourceText text;
    text.questionCount = count;
    for (int n = 1; n <= count; ++n) {
        const QByteArray section = QByteArray::number(n);
        const QString where = QStringLiteral("Вопрос %1").arg(n);
        const QByteArray correctText = storedValue(testFileContent, section, "ap").value_or(QByteArray());
        // One byte gives its digit's value; any other length gives 0, and a non-digit byte gives a
        // number that matches no answer.
        const int correct = correctText.size() == 1 ? correctText[0] - '0' : 0;
        text.lines.append(
            questionLine(storedValue(testFileContent, section, "q").value_or(QByteArray()), text.notes, where));
        bool marked = false;
        for (int a = 1; a <= kAnswers; ++a) {
            const QByteArray stored = storedValue(testFileContent, section, kAnswerKeys[a - 1]).value_or(QByteArray());
            // Empty answers produce no line, as the build stores any answer a question lacks as
            // empty.
            if (stored.isEmpty())
                continue;
            // Marked only when ap names one of the non-empty answers; otherwise the note below
            // asks for a mark.
            marked = marked || a == correct;
            text.lines.append(answerLine(stored, a, a == correct, text.notes, where));
        }
        if (!marked)
            text.notes.append(where + QStringLiteral(": правильный ответ не указан; отметьте его звездочкой"));
        text.lines.append(kSeparator);
    }
    return text;
}

QByteArray testFileOf(const QByteArray &testName, const QByteArray &folder)
{
    // With the default folder, "test1" gives "\data\tests\test1.ini".
    return folder + '\\' + testName + ".ini";
}

QByteArray answerBody(const QByteArray &stored)
{
    // "B) yes" and "B)yes" both give "yes"; text not starting with a Latin letter A ... E and ")"
    // comes back whole.
    if (isAnswerLine(stored))
        return stored.mid(stored.size() > 2 && stored[2] == ' ' ? 3 : 2);
    return stored;
}

QByteArray answerAt(const QByteArray &stored, int position)
{
    // A stored "B) yes" shown at position 4 gives "D) yes".
    return QByteArray(1, static_cast<char>('A' + position - 1)) + ") " + answerBody(stored);
}

} // namespace larendo::quiz
