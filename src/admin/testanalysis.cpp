/*
 * Turns per-test answer statistics into what the analysis view shows: a header with one row of
 * cells per question, a CSV of those rows, a one-paragraph summary, and a list of older test
 * versions to choose from. Rows and summary read the same TestStats. Versions are named by the
 * date of their first run and ordered oldest first, and runs recorded before versions were marked
 * go under one shared caption. Each cell pairs a display text with a value beside it.
 */
#include "testanalysis.h"

#include "csv.h"
#include "gradesheet.h"

#include "quiz/grading.h"

#include <QMap>

#include <algorithm>

namespace larendo::admin {

namespace {

// Fixed digits with a decimal comma: 4.5 with two digits becomes "4,50".
QString decimal(double value, int digits) { return QString::number(value, 'f', digits).replace(u'.', u','); }

// Maps 1 to 5 onto the letters A to E, so 3 gives "C"; 0 and any other number give an empty text.
QString letter(int answer) { return answer >= 1 && answer <= 5 ? QString(QChar(u'A' + answer - 1)) : QString(); }

} // namespace

QStringList analysisHeader()
{
    // Thirteen captions in the order analysisRows builds its cells: seven per-question columns,
    // the five answer letters, then the unanswered count.
    return {QStringLiteral("Тест"),
            QStringLiteral("Прохождений"),
            QStringLiteral("Средний балл"),
            QStringLiteral("Вопрос"),
            QStringLiteral("Задан, раз"),
            QStringLiteral("Верно, %"),
            QStringLiteral("Правильный ответ"),
            QStringLiteral("A"),
            QStringLiteral("B"),
            QStringLiteral("C"),
            QStringLiteral("D"),
            QStringLiteral("E"),
            QStringLiteral("Без ответа")};
}

QList<QList<AnalysisCell>> analysisRows(const quiz::AnswersAnalysis &analysis)
{
    QList<QList<AnalysisCell>> rows;
    for (const quiz::TestStats &t : analysis.tests) {
        const int test = quiz::testIndex(t.testName);
        for (const quiz::QuestionStats &q : t.questions) {
            // An earlier version's key is unknown: no mean, no share, no correct answer to show.
            const QString unknown = QStringLiteral("—");
            // Where the key is unknown, only the text shows a dash; the value beside it still
            // carries the computed mean, share and answer number.
            QList<AnalysisCell> row{
                {testCaption(test), test},
                {QString::number(t.runs), t.runs},
                {t.keyKnown ? decimal(t.meanGrade(), 2) : unknown, t.meanGrade()},
                {QString::number(q.number), q.number},
                {QString::number(q.asked), q.asked},
                {t.keyKnown ? decimal(100.0 * q.share(), 1) : unknown, q.share()},
                {t.keyKnown ? letter(q.correctAnswer) : unknown, q.correctAnswer},
            };
            // chosen holds counts for answers 1 to 5 at those indexes and the unanswered count at
            // index 0. Index 0 is appended last so that it lands under the final header column.
            for (int a = 1; a <= 5; ++a)
                row.append({QString::number(q.chosen[size_t(a)]), q.chosen[size_t(a)]});
            row.append({QString::number(q.chosen[0]), q.chosen[0]});
            rows.append(row);
        }
    }
    return rows;
}

namespace {

QString testNamed(const quiz::TestStats &t) { return testCaption(quiz::testIndex(t.testName)); }

const QString kBeforeVersions = QStringLiteral("записанные до отметки версий");

// Every version of the test the lines name, with its first run.
QMap<QByteArray, QDateTime> firstRuns(const quiz::TestStats &t)
{
    // Left-out versions come first; the shown version is added only if it has runs, and if it is
    // also a left-out key its own first run replaces the earlier entry.
    QMap<QByteArray, QDateTime> first;
    for (auto it = t.leftOut.cbegin(); it != t.leftOut.cend(); ++it)
        first.insert(it.key(), it->firstRun);
    if (t.runs > 0)
        first.insert(t.version, t.firstRun);
    return first;
}

// The versions a test's runs shown leave out, the oldest first (those older than versions before all).
QList<QByteArray> leftOutInOrder(const quiz::TestStats &t)
{
    QList<QByteArray> versions = t.leftOut.keys();
    // Runs recorded before version marks, which have an empty version, sort ahead of all others.
    // The rest sort by first run, and ties keep the map's key order because the sort is stable.
    std::stable_sort(versions.begin(), versions.end(), [&](const QByteArray &a, const QByteArray &b) {
        if (a.isEmpty() != b.isEmpty())
            return a.isEmpty();
        return t.leftOut[a].firstRun < t.leftOut[b].firstRun;
    });
    return versions;
}

} // namespace

QString versionName(const quiz::TestStats &t, const QByteArray &version)
{
    if (version.isEmpty())
        return kBeforeVersions;
    const QMap<QByteArray, QDateTime> first = firstRuns(t);
    // A version with no first run in the map, such as a shown version without runs, comes back as
    // an invalid time and is named by its raw identifier.
    const QDateTime at = first.value(version);
    if (!at.isValid())
        return QStringLiteral("версия %1").arg(QString::fromLatin1(version));
    // The time of day is added only when another marked version first ran on the same date, so
    // that the two captions differ.
    bool sameDay = false;
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        sameDay = sameDay || (it.key() != version && !it.key().isEmpty() && it->date() == at.date());
    return QStringLiteral("версия от %1").arg(at.toString(sameDay ? u"dd.MM.yyyy HH:mm" : u"dd.MM.yyyy"));
}

QList<VersionChoice> versionChoices(const quiz::AnswersAnalysis &now)
{
    QList<VersionChoice> choices;
    // Runs from before version marks are summed over every test into a single choice, appended
    // last and only when the sum is above zero, with an empty version.
    int beforeVersions = 0;
    for (const quiz::TestStats &t : now.tests) {
        for (const QByteArray &version : leftOutInOrder(t)) {
            const int runs = t.leftOut[version].runs;
            if (version.isEmpty()) {
                beforeVersions += runs;
                continue;
            }
            // The same file installed as two tests is one version: shown with the first.
            if (std::any_of(choices.cbegin(), choices.cend(),
                            [&](const VersionChoice &c) { return c.version == version; }))
                continue;
            QString caption =
                QStringLiteral("%1: %2, прохождений %3").arg(testNamed(t), versionName(t, version)).arg(runs);
            if (version == t.keptVersion)
                caption += QStringLiteral(" (правильные ответы — из %1.ini.bak)").arg(QString::fromLatin1(t.testName));
            choices.append({caption, version});
        }
    }
    if (beforeVersions > 0)
        choices.append({QStringLiteral("%1, прохождений %2").arg(kBeforeVersions).arg(beforeVersions), {}});
    return choices;
}

QString analysisSummary(const quiz::AnswersAnalysis &analysis)
{
    if (analysis.tests.isEmpty())
        return QStringLiteral("Ответов пока нет: ни один тест не пройден с тех пор, как программа их записывает.");
    QStringList parts;
    for (const quiz::TestStats &t : analysis.tests) {
        // "earlier" means the rows shown belong to a version whose key is either unknown or taken
        // from the kept copy rather than the current test file.
        const bool earlier = !t.keyKnown || t.keyFromKeptCopy;
        // Named by its version where the runs shown are not the only ones.
        QString part = testNamed(t);
        if (earlier || (t.leftOutRuns() > 0 && t.runs > 0))
            part += QStringLiteral(", ") + versionName(t, t.version);
        if (!t.keyKnown)
            part += QStringLiteral(": прохождений %1; правильные ответы этой версии неизвестны (её файла теста нет), "
                                   "оценки не пересчитаны")
                        .arg(t.runs);
        else if (t.runs == 0)
            part += QStringLiteral(": прохождений теста в нынешнем виде нет");
        else
            part += QStringLiteral(": прохождений %1, средний балл %2").arg(t.runs).arg(decimal(t.meanGrade(), 2));
        if (t.keyFromKeptCopy)
            part += QStringLiteral(" (правильные ответы — из копии %1.ini.bak, оставленной при замене теста)")
                        .arg(QString::fromLatin1(t.testName));
        // The table is of one version; the teacher is told what it leaves out.
        if (const int left = t.leftOutRuns(); left > 0 && !earlier) {
            QStringList versions;
            for (const QByteArray &version : leftOutInOrder(t))
                versions << QStringLiteral("%1: %2").arg(versionName(t, version)).arg(t.leftOut[version].runs);
            part += QStringLiteral(" (не учтено прохождений прежних версий теста: %1 — %2)")
                        .arg(left)
                        .arg(versions.join(QStringLiteral(", ")));
        }
        parts << part;
    }
    // Tests are joined by "; " and closed with one period; a count of unreadable answer lines
    // follows as its own sentence.
    QString text = parts.join(QStringLiteral("; ")) + u'.';
    if (analysis.unreadLines > 0)
        text += QStringLiteral(" Непонятных строк в файле ответов: %1.").arg(analysis.unreadLines);
    return text;
}

QByteArray analysisCsv(const QList<QList<AnalysisCell>> &rows)
{
    // The header goes first, and every cell contributes only its text, passed through csvField;
    // the values beside the texts are not written.
    QList<QStringList> lines{analysisHeader()};
    for (const QList<AnalysisCell> &row : rows) {
        QStringList fields;
        for (const AnalysisCell &cell : row)
            fields << csvField(cell.text);
        lines << fields;
    }
    return csvDocument(lines);
}

} // namespace larendo::admin
