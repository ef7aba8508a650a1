#include "quiz/answerlog.h"
#include "quiz/testfile.h"

#include "platform/error.h"
#include "support/tempdir.h"

#include <QDir>

using namespace larendo::quiz;

class Answers : public InTempDir {};

TEST_F(Answers, OneLinePerRunAppendedBesideTheLog)
{
    const QDateTime at(QDate(2026, 3, 9), QTime(8, 5, 7));
    const QByteArray line = answersLine(ansi("Иванов"), at, "test3", {5, 2, 9}, {3, 1, 0});
    EXPECT_EQ(line, ansi("Иванов | 09.03.2026 08:05:07 | test3 | 5 2 9 | 3 1 0"));
    appendAnswersLine("otchet.txt", line);
    appendAnswersLine("otchet.txt", "b");
    EXPECT_EQ(readFile(QStringLiteral("otchet.txt.answers")), line + "\r\nb\r\n");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("otchet.txt.lock")))) << "the log's lock is let go";
}

TEST_F(Answers, AFileThatCannotTakeTheLineRaisesNamingIt)
{
    QDir().mkpath(path(QStringLiteral("otchet.txt.answers")));
    for (const QByteArray &log : {QByteArray("otchet.txt"), QByteArray("missing/otchet.txt")}) {
        const QString message = messageOf([&] { appendAnswersLine(log, "x"); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось записать ответы в файл"))) << message.toStdString();
        EXPECT_TRUE(message.contains(native(QString::fromLatin1(log + ".answers")))) << message.toStdString();
    }
    // Reading it for the analysis is refused in Russian too.
    const QString message = messageOf([] { ReadAnswersAnalysis("otchet.txt"); });
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(message.contains(QStringLiteral("otchet.txt.answers"))) << message.toStdString();
    EXPECT_TRUE(ReadAnswersAnalysis("none.txt").tests.isEmpty()) << "no file yet: no runs";
}

TEST(Analysis, RunsMeanGradeSharesAndChoicesPerQuestion)
{
    // test1: questions 1 ... 5, the correct answers 1, 2, 3, 4, 5.
    const QByteArray content = "a | 01.01.2026 10:00:00 | test1 | 1 2 3 4 5 | 1 2 3 4 5\r\n" // 5 of 5: 5
                               "b | x | y | test1 | 5 4 3 2 1 | 5 1 3 1 0\r\n"   // 2 of 5: 3, a name with "|"s
                               "c | 01.01.2026 10:00:00 | test1 | 2 4 | 2 4\r\n" // drawn: 2 of 2: 5
                               "\r\n"
                               "cut short | 01.01.2026 | test1 | 1 2\r\n"    // not a run
                               "d | 01.01.2026 10:00:00 | test2 | 1 | 9\r\n" // an answer beyond E: none
                               "e | 01.01.2026 10:00:00 | nottest | 1 | 1\n";
    const AnswersAnalysis a = analyseAnswers(content, [](const QByteArray &test) {
        return test == "test1" ? QList<int>{1, 2, 3, 4, 5} : QList<int>{1};
    });
    EXPECT_EQ(a.unreadLines, 2);
    ASSERT_EQ(a.tests.size(), 2);
    const TestStats &t = a.tests[0];
    EXPECT_EQ(t.testName, QByteArray("test1"));
    EXPECT_EQ(t.runs, 3);
    EXPECT_DOUBLE_EQ(t.meanGrade(), 13.0 / 3);
    ASSERT_EQ(t.questions.size(), 5);
    struct Expect {
        int asked, correct;
        std::array<int, 6> chosen; // [0]: none given
    };
    const Expect expected[] = {
        {2, 1, {1, 1, 0, 0, 0, 0}}, {3, 2, {0, 1, 2, 0, 0, 0}}, {2, 2, {0, 0, 0, 2, 0, 0}},
        {3, 2, {0, 1, 0, 0, 2, 0}}, {2, 2, {0, 0, 0, 0, 0, 2}},
    };
    for (int n = 1; n <= 5; ++n) {
        const QuestionStats &q = t.questions[n - 1];
        SCOPED_TRACE(n);
        EXPECT_EQ(q.number, n);
        EXPECT_EQ(q.correctAnswer, n);
        EXPECT_EQ(q.asked, expected[n - 1].asked);
        EXPECT_EQ(q.correct, expected[n - 1].correct);
        EXPECT_EQ(q.chosen, expected[n - 1].chosen);
    }
    EXPECT_DOUBLE_EQ(t.questions[1].share(), 2.0 / 3);
    const TestStats &t2 = a.tests[1];
    EXPECT_EQ(t2.runs, 1);
    EXPECT_EQ(t2.questions[0].chosen[0], 1);
    EXPECT_DOUBLE_EQ(t2.meanGrade(), 1.0);
}
