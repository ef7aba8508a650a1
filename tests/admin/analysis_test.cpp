#include "admin/testanalysis.h"

#include <gtest/gtest.h>

using namespace larendo;

TEST(AnalysisTable, RowsPerQuestionWithTheTestsFiguresAndTheirCsv)
{
    quiz::AnswersAnalysis a;
    quiz::TestStats t{"test2", 3, 11, {}, {{"", 1}, {"0000aaaa", 2}}, true};
    quiz::QuestionStats q{7, 2, 3, 1, {1, 0, 1, 0, 0, 1}};
    t.questions = {q};
    a.tests = {t};
    a.unreadLines = 1;
    const QList<QList<admin::AnalysisCell>> rows = admin::analysisRows(a);
    ASSERT_EQ(rows.size(), 1);
    QStringList texts;
    for (const admin::AnalysisCell &c : rows[0])
        texts << c.text;
    EXPECT_EQ(texts.join(u';'), QStringLiteral("Тест №2;3;3,67;7;3;33,3;B;0;1;0;0;1;1"));
    EXPECT_EQ(rows[0][5].sortKey.toDouble(), 1.0 / 3) << "shares sort as numbers";
    EXPECT_EQ(texts.size(), admin::analysisHeader().size());
    const QByteArray csv = admin::analysisCsv(rows);
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF" + QStringLiteral("Тест;Прохождений;").toUtf8()));
    EXPECT_TRUE(csv.endsWith(QStringLiteral("\r\nТест №2;3;3,67;7;3;33,3;B;0;1;0;0;1;1\r\n").toUtf8()));
    const QString summary = admin::analysisSummary(a);
    EXPECT_TRUE(summary.startsWith(QStringLiteral(
        "Тест №2: прохождений 3, средний балл 3,67 (не учтено прохождений прежних версий теста: 3 — записанных до "
        "отметки версий: 1, версии 0000aaaa: 2).")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Непонятных строк в файле ответов: 1")));
    EXPECT_TRUE(admin::analysisSummary({}).startsWith(QStringLiteral("Ответов пока нет")));
    // Only runs of a test replaced since: no mean of nothing.
    a.tests[0].runs = 0;
    a.tests[0].gradeSum = 0;
    a.tests[0].leftOut = {{"0000aaaa", 2}};
    EXPECT_TRUE(admin::analysisSummary(a).startsWith(QStringLiteral(
        "Тест №2: прохождений теста в нынешнем виде нет (не учтено прохождений прежних версий теста: 2 — версии "
        "0000aaaa: 2).")))
        << admin::analysisSummary(a).toStdString();
}
