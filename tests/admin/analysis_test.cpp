/*
 * Checks the teacher's answer analysis: per-question table rows, their CSV export, and the written
 * summary of a test's runs, including runs left out because they belong to earlier versions of the
 * test. The figures are built as quiz::TestStats and quiz::QuestionStats values and passed to the
 * admin functions, so no answer file is read. A second test checks how the earlier versions are
 * offered for choosing.
 */
#include "admin/testanalysis.h"

#include <gtest/gtest.h>

using namespace larendo;

TEST(AnalysisTable, RowsPerQuestionWithTheTestsFiguresAndTheirCsv)
{
    quiz::AnswersAnalysis a;
    const QDateTime february(QDate(2026, 2, 1), QTime(9, 0));
    const QDateTime march(QDate(2026, 3, 5), QTime(11, 0));
    // The current version has 3 runs and 11 points, so its mean is 11/3, shown as 3,67. Left out
    // are 1 run with an empty key, recorded before versions were marked, and 2 runs of a version
    // first run in February.
    quiz::TestStats t{"test2", 3, 11, {}, {{"", {1, {}}}, {"0000aaaa", {2, february}}}, true, false, "1111bbbb", march};
    // The question yields a share of 1 in 3, shown as 33,3 in the sixth column.
    quiz::QuestionStats q{7, 2, 3, 1, {1, 0, 1, 0, 0, 1}};
    t.questions = {q};
    a.tests = {t};
    a.unreadLines = 1;
    const QList<QList<admin::AnalysisCell>> rows = admin::analysisRows(a);
    ASSERT_EQ(rows.size(), 1);
    QStringList texts;
    for (const admin::AnalysisCell &c : rows[0])
        texts << c.text;
    // Numbers are written with a decimal comma and fields are joined by semicolons.
    EXPECT_EQ(texts.join(u';'), QStringLiteral("Тест №2;3;3,67;7;3;33,3;B;0;1;0;0;1;1"));
    EXPECT_EQ(rows[0][5].sortKey.toDouble(), 1.0 / 3) << "shares sort as numbers";
    // Each row has one cell per header column, 13 here.
    EXPECT_EQ(texts.size(), admin::analysisHeader().size());
    const QByteArray csv = admin::analysisCsv(rows);
    // The CSV starts with the UTF-8 byte-order mark and the header row, and each row ends with
    // CRLF.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF" + QStringLiteral("Тест;Прохождений;").toUtf8()));
    EXPECT_TRUE(csv.endsWith(QStringLiteral("\r\nТест №2;3;3,67;7;3;33,3;B;0;1;0;0;1;1\r\n").toUtf8()));
    const QString summary = admin::analysisSummary(a);
    // Versions by the day of their first run.
    EXPECT_TRUE(summary.startsWith(QStringLiteral(
        "Тест №2, версия от 05.03.2026: прохождений 3, средний балл 3,67 (не учтено прохождений прежних версий теста: "
        "3 — записанные до отметки версий: 1, версия от 01.02.2026: 2).")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("Непонятных строк в файле ответов: 1")));
    // Empty analysis data gives the no-answers text instead of a summary per test.
    EXPECT_TRUE(admin::analysisSummary({}).startsWith(QStringLiteral("Ответов пока нет")));
    // Only runs of a test replaced since: no mean of nothing.
    a.tests[0].runs = 0;
    a.tests[0].gradeSum = 0;
    // The 2 February runs remain, so the left-out total drops from 3 to 2 and the pre-marking
    // entry disappears from the list.
    a.tests[0].leftOut = {{"0000aaaa", {2, february}}};
    EXPECT_TRUE(admin::analysisSummary(a).startsWith(QStringLiteral(
        "Тест №2: прохождений теста в нынешнем виде нет (не учтено прохождений прежних версий теста: 2 — версия от "
        "01.02.2026: 2).")))
        << admin::analysisSummary(a).toStdString();

    // The runs of the earlier version chosen: graded by the kept copy's key, or by none.
    quiz::TestStats earlier{"test2", 2, 8, {}, {{"1111bbbb", {3, march}}}, true, true, "0000aaaa", february};
    // For the chosen earlier version the mean is 8/2 = 4,00. The text names the .bak copy the key
    // came from and gives no left-out count, even though the March runs sit in leftOut.
    EXPECT_EQ(admin::analysisSummary({{earlier}, 0}),
              QStringLiteral("Тест №2, версия от 01.02.2026: прохождений 2, средний балл 4,00 (правильные ответы — из "
                             "копии test2.ini.bak, оставленной при замене теста)."));
    earlier.keyKnown = false;
    earlier.keyFromKeptCopy = false;
    EXPECT_EQ(admin::analysisSummary({{earlier}, 0}),
              QStringLiteral("Тест №2, версия от 01.02.2026: прохождений 2; правильные ответы этой версии неизвестны "
                             "(её файла теста нет), оценки не пересчитаны."));
}

// The versions to choose from, by test and first run; two begun the same day are told apart by the time.
TEST(AnalysisVersions, NamedByTheirFirstRunAndCounted)
{
    const QDate day(2026, 1, 10);
    quiz::TestStats one{"test1", 5, 20, {}, {}, true, false, "cc", QDateTime(QDate(2026, 2, 1), QTime(8, 0))};
    // Both left-out versions began on the same day, so their captions carry the time. The 10:00
    // one is listed before the 14:00 one, in the order of their first runs.
    one.leftOut = {{"aa", {1, QDateTime(day, QTime(14, 0))}}, {"bb", {4, QDateTime(day, QTime(10, 0))}}, {"", {2, {}}}};
    one.keptVersion = "aa";
    // test2 gives a version "dd" with no first-run time, which is captioned by its key, and 1 run
    // with an empty key.
    quiz::TestStats two{"test2", 0, 0, {}, {{"", {1, {}}}, {"dd", {3, {}}}}, true, false, "ee", {}};
    QStringList shown;
    for (const admin::VersionChoice &c : admin::versionChoices({{one, two}, 0}))
        shown << c.caption + u'=' + QString::fromLatin1(c.version);
    // Runs with an empty key from both tests, 2 + 1, are merged into one last choice whose version
    // is empty. The current versions "cc" and "ee" are not offered.
    EXPECT_EQ(shown, (QStringList{
                         QStringLiteral("Тест №1: версия от 10.01.2026 10:00, прохождений 4=bb"),
                         QStringLiteral("Тест №1: версия от 10.01.2026 14:00, прохождений 1 (правильные ответы — из "
                                        "test1.ini.bak)=aa"),
                         QStringLiteral("Тест №2: версия dd, прохождений 3=dd"), // no run gave a day
                         QStringLiteral("записанные до отметки версий, прохождений 3="),
                     }));
    // A version named alone is captioned by the date of its first run, without the time.
    EXPECT_EQ(admin::versionName(one, "cc"), QStringLiteral("версия от 01.02.2026"));
}
