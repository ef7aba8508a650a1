#include "quiz/session.h"
#include "quiz/testfile.h"

#include "access/runcount.h"
#include "access/store.h"
#include "access/userregistry.h"
#include "support/tempdir.h"

#include <QDir>

using namespace larendo::quiz;

namespace {

const QByteArray kUser = "ivanov";

// test1 of the course: three questions, the correct answers B, C, A.
void writeCourse(const std::optional<TestSettings> &settings = std::nullopt)
{
    QDir().mkpath(QStringLiteral("data/tests"));
    QDir().mkpath(QStringLiteral("data/info"));
    const QList<QByteArray> source{"Q1",    "A) a1",  "B) b1*", "C) c1",  "Q2",   "A) a2",
                                   "B) b2", "C) c2*", "Q3",     "A) a3*", "B) b3"};
    ASSERT_TRUE(buildTestFile(source, testFileOf("test1"), {}, settings).ok);
    larendo::access::RegisterUser(kUser, "pw");
}

// The file's answers by question: answer each shown question with them.
Finished take(TestSession &s, const QMap<int, int> &answers, Ending ending = Ending::Answered)
{
    while (!s.finished() && answers.contains(s.run().current().number))
        s.answer(s.run().current().positionOf(answers[s.run().current().number]));
    return s.finish(ending, "otchet.txt", QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
}

} // namespace

class Session : public InTempDir {};

TEST_F(Session, AFinishedRunStoresGradeAndCountAndWritesLogAndAnswers)
{
    writeCourse(TestSettings{.shuffleQuestions = true, .shuffleAnswers = true, .review = Review::WrongWithCorrect});
    TestSession::Start start = TestSession::begin(kUser, "test1", testFileOf("test1"));
    ASSERT_TRUE(start.problem.isEmpty()) << start.problem.toStdString();
    TestSession &s = *start.session;
    // Shuffled answers read A, B, C from the top whatever their letters in the file.
    const ShownQuestion shown = s.shown();
    const int count = s.run().current().number == 3 ? 2 : 3;
    for (int p = 0; p < 5; ++p) {
        if (p < count)
            EXPECT_TRUE(shown.answers[p].startsWith(QChar(u'A' + p) + QStringLiteral(") ")))
                << shown.answers[p].toStdString();
        else
            EXPECT_TRUE(shown.answers[p].isEmpty());
    }
    EXPECT_FALSE(s.hasAnswerAt(4));
    EXPECT_EQ(shown.caption, QStringLiteral("Вопрос 1 из 3"));
    const Finished f = take(s, {{1, 2}, {2, 3}, {3, 2}});
    EXPECT_EQ(f.result.correct, 2);
    EXPECT_EQ(f.result.grade, 4);
    EXPECT_EQ(f.storedGrade, 4);
    EXPECT_TRUE(f.record.problemText().isEmpty()) << f.record.problemText().toStdString();
    EXPECT_EQ(larendo::access::ReadGrade(kUser, 1), 4);
    EXPECT_EQ(larendo::access::ReadRunCount(kUser, 1), 1);
    EXPECT_EQ(readFile(QStringLiteral("otchet.txt")), QByteArray("ivanov | 10:00:00 | 09.03.2026 | test1 | 4\r\n"));
    const QByteArray answers = readFile(QStringLiteral("otchet.txt.answers"));
    const QList<QByteArray> fields = answers.trimmed().split('|');
    ASSERT_EQ(fields.size(), 5);
    // The file's numbers: question n was answered by the file's answer the map gave it.
    const QList<QByteArray> asked = fields[3].trimmed().split(' ');
    const QList<QByteArray> chosen = fields[4].trimmed().split(' ');
    const QMap<int, int> given{{1, 2}, {2, 3}, {3, 2}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chosen[i].toInt(), given[asked[i].toInt()]);
    ASSERT_EQ(f.review.size(), 1);
    EXPECT_EQ(f.review[0].correct, QStringLiteral("Правильный ответ: a3"));
}

TEST_F(Session, TheCoursePolicyDecidesTheStoredGradeAndTheRunsAllowed)
{
    writeCourse();
    writeCourseSettings({GradePolicy::Best, 2});
    auto first = TestSession::begin(kUser, "test1", testFileOf("test1"));
    EXPECT_EQ(take(*first.session, {{1, 2}, {2, 3}, {3, 1}}).storedGrade, 5);
    auto second = TestSession::begin(kUser, "test1", testFileOf("test1"));
    const Finished f = take(*second.session, {{1, 1}});
    EXPECT_EQ(f.result.grade, 1);
    EXPECT_EQ(f.storedGrade, 5) << "a retake never takes back an opened lecture";
    EXPECT_TRUE(f.message().contains(QStringLiteral("лучшая оценка за этот тест: 5")));
    EXPECT_EQ(larendo::access::ReadGrade(kUser, 1), 5);
    const auto third = TestSession::begin(kUser, "test1", testFileOf("test1"));
    EXPECT_FALSE(third.session);
    EXPECT_TRUE(third.problem.contains(QStringLiteral("исчерпаны"))) << third.problem.toStdString();
}

TEST_F(Session, TimeUpOrLeavingCountsTheRestAsWrongAndSaysSo)
{
    writeCourse(TestSettings{.minutes = 1});
    qint64 ms = 0;
    auto start = TestSession::begin(kUser, "test1", testFileOf("test1"), systemRandom(), [&] { return ms; });
    TestSession &s = *start.session;
    s.answer(s.run().current().positionOf(2));
    ms = 60000;
    ASSERT_TRUE(s.limit().expired());
    const Finished f = s.finish(Ending::TimeUp, "otchet.txt", QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    EXPECT_EQ(f.result.correct, 1);
    EXPECT_EQ(f.result.total, 3);
    EXPECT_EQ(f.result.wrongQuestions, (QList<int>{2, 3}));
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Время на тест истекло")));
    EXPECT_TRUE(readFile(QStringLiteral("otchet.txt.answers")).endsWith("| 1 2 3 | 2 0 0\r\n"));
    EXPECT_EQ(larendo::access::ReadRunCount(kUser, 1), 1);
}

TEST_F(Session, ARunThatCannotBeginSaysWhy)
{
    writeCourse();
    larendo::access::WriteEncodedValue("inf", "minutes", "abc", testFileOf("test1"));
    EXPECT_TRUE(TestSession::begin(kUser, "test1", testFileOf("test1")).problem.contains(QStringLiteral("minutes")));
    EXPECT_TRUE(TestSession::begin(kUser, "test2", testFileOf("test2")).problem.contains(QStringLiteral("не найден")));
}

TEST_F(Session, AnAnswersFileThatCannotBeWrittenIsReportedLikeTheLog)
{
    writeCourse();
    QDir().mkpath(path(QStringLiteral("otchet.txt.answers")));
    auto start = TestSession::begin(kUser, "test1", testFileOf("test1"));
    const Finished f = take(*start.session, {{1, 2}, {2, 3}, {3, 1}});
    EXPECT_TRUE(f.record.logProblem.contains(QStringLiteral("otchet.txt.answers")))
        << f.record.logProblem.toStdString();
    EXPECT_TRUE(f.record.logProblem.contains(QStringLiteral("Оценка сохранена")));
    EXPECT_EQ(larendo::access::ReadGrade(kUser, 1), 5);
    EXPECT_FALSE(readFile(QStringLiteral("otchet.txt")).isEmpty()) << "the log still gets its line";
}
