#include "testanalysis.h"

#include "csv.h"
#include "gradesheet.h"

#include "quiz/grading.h"

namespace larendo::admin {

namespace {

QString decimal(double value, int digits) { return QString::number(value, 'f', digits).replace(u'.', u','); }

QString letter(int answer) { return answer >= 1 && answer <= 5 ? QString(QChar(u'A' + answer - 1)) : QString(); }

} // namespace

QStringList analysisHeader()
{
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
            QList<AnalysisCell> row{
                {testCaption(test), test},
                {QString::number(t.runs), t.runs},
                {t.keyKnown ? decimal(t.meanGrade(), 2) : unknown, t.meanGrade()},
                {QString::number(q.number), q.number},
                {QString::number(q.asked), q.asked},
                {t.keyKnown ? decimal(100.0 * q.share(), 1) : unknown, q.share()},
                {t.keyKnown ? letter(q.correctAnswer) : unknown, q.correctAnswer},
            };
            for (int a = 1; a <= 5; ++a)
                row.append({QString::number(q.chosen[size_t(a)]), q.chosen[size_t(a)]});
            row.append({QString::number(q.chosen[0]), q.chosen[0]});
            rows.append(row);
        }
    }
    return rows;
}

QString analysisSummary(const quiz::AnswersAnalysis &analysis)
{
    if (analysis.tests.isEmpty())
        return QStringLiteral("Ответов пока нет: ни один тест не пройден с тех пор, как программа их записывает.");
    QStringList parts;
    for (const quiz::TestStats &t : analysis.tests) {
        QString part = !t.keyKnown ? QStringLiteral("%1: прохождений этой версии %2; правильные ответы прежней "
                                                    "версии неизвестны, оценки не пересчитаны")
                                         .arg(testCaption(quiz::testIndex(t.testName)))
                                         .arg(t.runs)
                       : t.runs == 0 ? QStringLiteral("%1: прохождений теста в нынешнем виде нет")
                                           .arg(testCaption(quiz::testIndex(t.testName)))
                                     : QStringLiteral("%1: прохождений %2, средний балл %3")
                                           .arg(testCaption(quiz::testIndex(t.testName)))
                                           .arg(t.runs)
                                           .arg(decimal(t.meanGrade(), 2));
        // The table is of the test as it is now; the teacher is told what it leaves out.
        if (const int left = t.leftOutRuns(); left > 0) {
            QStringList versions;
            for (auto it = t.leftOut.cbegin(); it != t.leftOut.cend(); ++it)
                versions << (it.key().isEmpty()
                                 ? QStringLiteral("записанных до отметки версий: %1").arg(*it)
                                 : QStringLiteral("версии %1: %2").arg(QString::fromLatin1(it.key())).arg(*it));
            part += (t.keyKnown ? QStringLiteral(" (не учтено прохождений прежних версий теста: %1 — %2)")
                                : QStringLiteral(" (не показаны прохождения других версий: %1 — %2)"))
                        .arg(left)
                        .arg(versions.join(QStringLiteral(", ")));
        }
        parts << part;
    }
    QString text = parts.join(QStringLiteral("; ")) + u'.';
    if (analysis.unreadLines > 0)
        text += QStringLiteral(" Непонятных строк в файле ответов: %1.").arg(analysis.unreadLines);
    return text;
}

QByteArray analysisCsv(const QList<QList<AnalysisCell>> &rows)
{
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
