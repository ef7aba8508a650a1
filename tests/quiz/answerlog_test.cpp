#include "quiz/answerlog.h"
#include "quiz/test.h"
#include "quiz/testfile.h"
#include "quiz/testtakers.h"

#include "platform/error.h"
#include "platform/textfile.h"
#include "support/tempdir.h"

#include <QDir>

using namespace larendo::quiz;

class TestLog : public InTempDir {};

TEST_F(TestLog, LineHasFiveFieldsInFixedFormatsAndNothingEscaped)
{
    // The system's locale plays no part: the same line in every country.
    const QDateTime at(QDate(2010, 2, 1), QTime(9, 3, 5));
    EXPECT_EQ(testLogLine("student1", at, "test3", 4), "student1 | 09:03:05 | 01.02.2010 | test3 | 4");
    EXPECT_EQ(testLogLine(ansi("Иван|ов"), at, "test10", 5), ansi("Иван|ов") + " | 09:03:05 | 01.02.2010 | test10 | 5");
}

TEST_F(TestLog, FirstRunCreatesTheLogAndTheNextAppends)
{
    QDir(dir()).mkpath(QStringLiteral("data"));
    appendTestLog(course(), "data\\otchet.txt", "a | 1");
    EXPECT_EQ(readFile(QStringLiteral("data/otchet.txt")), QByteArray("a | 1\r\n"));
    appendTestLog(course(), "data\\otchet.txt", "b | 2");
    EXPECT_EQ(readFile(QStringLiteral("data/otchet.txt")), QByteArray("a | 1\r\nb | 2\r\n"));
    // An absolute path, as the administrator may type it.
    appendTestLog(course(), path(QStringLiteral("abs.txt")).toLocal8Bit(), "c");
    EXPECT_EQ(readFile(QStringLiteral("abs.txt")), QByteArray("c\r\n"));
}

TEST_F(TestLog, ALogThatCannotBeWrittenRaisesNamingIt)
{
    try {
        appendTestLog(course(), "nofolder\\otchet.txt", "x");
        FAIL() << "no error";
    } catch (const larendo::platform::PlatformError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось записать строку в журнал тестов")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("otchet.txt")));
    }
    EXPECT_FALSE(QDir().exists(QStringLiteral("nofolder")));
}

// A stored test1 of 1 is either a run answered all wrong or a registration
// with no run at all: the log's runs of that user tell which.
TEST_F(TestLog, NeverTakenIsTest1OfOneWithoutARunInTheLog)
{
    const QByteArray log = ansi("Петров | 09:03:05 | 01.02.2010 | test1 | 1\r\n"
                                "old | name | 09:03:05 | 01.02.2010 | test1 | 2\r\n"
                                "Сидоров | 09:03:05 | 01.02.2010 | test2 | 1\n"
                                "broken line | test1\r\n"
                                "Орлов | 09:03:05 | 01.02.2010 | test10 | 1");
    const TestTakers takers = TestTakers::fromLog(log, "test1");
    EXPECT_TRUE(takers.took(ansi("пЕТРОВ")));
    EXPECT_TRUE(takers.took("old | name"));
    EXPECT_FALSE(takers.took(ansi("Сидоров"))); // another test
    EXPECT_FALSE(takers.took(ansi("Орлов")));   // test10 is no run of test1
    EXPECT_FALSE(takers.took("broken line"));

    const std::optional<TestTakers> known = takers;
    struct Case {
        int test, grade;
        const char *user;
        bool neverTaken, whenUnknown;
    } cases[] = {
        {1, 1, "nobody", true, false}, // registered and never ran it; an unread log cannot say
        {1, 1, "old | name", false, false}, {1, 2, "nobody", false, false},
        {2, 1, "nobody", false, false}, // only test1 starts at 1
        {3, 0, "nobody", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(neverTaken(c.test, c.grade, c.user, known), c.neverTaken);
        EXPECT_EQ(neverTaken(c.test, c.grade, c.user, std::nullopt), c.whenUnknown);
        EXPECT_EQ(gradeText(c.test, c.grade, c.user, known),
                  c.neverTaken ? QStringLiteral("—") : QString::number(c.grade));
    }
}

TEST_F(TestLog, ALogMissingFromItsFolderIsEmptyAndAMissingFolderIsUnknown)
{
    QDir(dir()).mkpath(QStringLiteral("data"));
    ASSERT_TRUE(TestTakers::load(course(), "data\\otchet.txt", "test1").has_value());
    EXPECT_FALSE(TestTakers::load(course(), "nofolder\\otchet.txt", "test1").has_value());
    EXPECT_FALSE(TestTakers::load(course(), "", "test1").has_value());
    QDir(dir()).mkpath(QStringLiteral("data/dir.txt"));
    EXPECT_FALSE(TestTakers::load(course(), "data\\dir.txt", "test1").has_value());
    appendTestLog(course(), "data\\otchet.txt", testLogLine("s", QDateTime::currentDateTime(), "test1", 1));
    EXPECT_TRUE(TestTakers::load(course(), "data\\otchet.txt", "test1")->took("S"));
}

// The log's reader is told in Russian why the line could not be written.
TEST_F(TestLog, FailedAppendSaysWhyInRussian)
{
    QDir().mkpath(path(QStringLiteral("folder.txt")));
    const std::pair<const char *, const char *> cases[] = {
        {"nofolder\\otchet.txt", "папка не найдена"},
        {"folder.txt", "нет доступа"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        const QString message = messageOf([&] { appendTestLog(course(), c.first, "x"); });
        EXPECT_TRUE(message.endsWith(QStringLiteral(": ") + QString::fromUtf8(c.second))) << message.toStdString();
    }
}

class Answers : public InTempDir {};

TEST_F(Answers, OneLinePerRunAppendedBesideTheLog)
{
    const QDateTime at(QDate(2026, 3, 9), QTime(8, 5, 7));
    const QByteArray line = answersLine(ansi("Иванов"), at, "test3", {5, 2, 9}, {3, 1, 0});
    EXPECT_EQ(line, ansi("Иванов | 09.03.2026 08:05:07 | test3 | 5 2 9 | 3 1 0"));
    appendAnswersLine(course(), "otchet.txt", line);
    appendAnswersLine(course(), "otchet.txt", "b");
    EXPECT_EQ(readFile(QStringLiteral("otchet.txt.answers")), line + "\r\nb\r\n");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("otchet.txt.lock")))) << "the log's lock is let go";
}

TEST_F(Answers, AFileThatCannotTakeTheLineRaisesNamingIt)
{
    QDir().mkpath(path(QStringLiteral("otchet.txt.answers")));
    for (const QByteArray &log : {QByteArray("otchet.txt"), QByteArray("missing/otchet.txt")}) {
        const QString message = messageOf([&] { appendAnswersLine(course(), log, "x"); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось записать ответы в файл"))) << message.toStdString();
        EXPECT_TRUE(message.contains(native(QString::fromLatin1(log + ".answers")))) << message.toStdString();
    }
    // Reading it for the analysis is refused in Russian too.
    const QString message = messageOf([&] { readAnswersAnalysis(course(), "otchet.txt"); });
    EXPECT_FALSE(message.isEmpty());
    EXPECT_TRUE(message.contains(QStringLiteral("otchet.txt.answers"))) << message.toStdString();
    EXPECT_TRUE(readAnswersAnalysis(course(), "none.txt").tests.isEmpty()) << "no file yet: no runs";
}

// A run's lines go together under the log's lock; a file that refuses its
// line is told of alone and the others are written, in order.
TEST_F(Answers, ARunsLinesAreWrittenTogetherAndARefusedOneLeavesTheOthers)
{
    QDir().mkpath(path(QStringLiteral("otchet.txt.answers")));
    using File = RecordLine::File;
    const QStringList problems = appendRecordLines(
        course(), "otchet.txt", {{File::Log, "log"}, {File::Answers, "answers"}, {File::Runs, "ended | t"}});
    ASSERT_EQ(problems.size(), 3);
    EXPECT_TRUE(problems[0].isEmpty()) << problems[0].toStdString();
    EXPECT_TRUE(problems[1].startsWith(QStringLiteral("Не удалось записать ответы в файл")))
        << problems[1].toStdString();
    EXPECT_TRUE(problems[2].isEmpty()) << problems[2].toStdString();
    EXPECT_EQ(readFile(QStringLiteral("otchet.txt")), "log\r\n");
    EXPECT_EQ(readFile(QStringLiteral("otchet.txt.runs")), "ended | t\r\n");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("otchet.txt.lock")))) << "the log's lock is let go";
    // No log folder: every line is refused, each naming its own file.
    const QStringList none =
        appendRecordLines(course(), "missing/otchet.txt", {{File::Log, "log"}, {File::Runs, "ended | t"}});
    EXPECT_TRUE(none[0].startsWith(QStringLiteral("Не удалось записать строку в журнал тестов")))
        << none[0].toStdString();
    EXPECT_TRUE(none[1].contains(QStringLiteral("otchet.txt.runs"))) << none[1].toStdString();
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
        return CurrentTest{test == "test1" ? QList<int>{1, 2, 3, 4, 5} : QList<int>{1}, {}};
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

// A test replaced since: its new key would misjudge the old runs, so only runs
// of the file as it is now count, and the others are counted by version.
TEST(Analysis, OnlyRunsOfTheTestAsItIsNowCount)
{
    const QByteArray content =
        answersLine("a", QDateTime(QDate(2026, 1, 1), QTime(10, 0)), "test1", {1, 2}, {1, 2},
                    "0000aaaa")
        + "\r\n" + "b | 01.01.2026 10:00:00 | test1 | 1 2 | 2 1\r\n" // before versions were kept
        + answersLine("c", QDateTime(QDate(2026, 1, 2), QTime(10, 0)), "test1", {1, 2}, {2, 1}, "1111bbbb") + "\r\n"
        + answersLine("d", QDateTime(QDate(2026, 1, 2), QTime(10, 0)), "test1", {1, 2}, {1, 1}, "1111bbbb") + "\r\n";
    // Now the correct answers are 2 and 1: by them the runs of version 0000aaaa would score 0 of 2.
    const AnswersAnalysis a = analyseAnswers(content, [](const QByteArray &) {
        return CurrentTest{{2, 1}, "1111bbbb"};
    });
    EXPECT_EQ(a.unreadLines, 0);
    ASSERT_EQ(a.tests.size(), 1);
    const TestStats &t = a.tests[0];
    EXPECT_EQ(t.runs, 2);
    EXPECT_DOUBLE_EQ(t.meanGrade(), 4.0); // 5 and 3
    EXPECT_EQ(t.leftOutRuns(), 2);
    // Each version with its first run, which names it to the teacher.
    const QDateTime first(QDate(2026, 1, 1), QTime(10, 0));
    EXPECT_EQ(t.leftOut, (QMap<QByteArray, VersionRuns>{{"", {1, first}}, {"0000aaaa", {1, first}}}));
    EXPECT_EQ(t.version, QByteArray("1111bbbb"));
    EXPECT_EQ(t.firstRun, QDateTime(QDate(2026, 1, 2), QTime(10, 0)));
    EXPECT_EQ(t.questions[0].chosen, (std::array<int, 6>{0, 1, 1, 0, 0, 0}));

    // The runs of the earlier version by themselves: what was chosen, with no key to grade them by.
    const AnswersAnalysis earlier = analyseAnswers(
        content,
        [](const QByteArray &) {
            return CurrentTest{{2, 1}, "1111bbbb"};
        },
        QByteArray("0000aaaa"));
    ASSERT_EQ(earlier.tests.size(), 1);
    const TestStats &e = earlier.tests[0];
    EXPECT_FALSE(e.keyKnown);
    EXPECT_EQ(e.runs, 1);
    EXPECT_EQ(e.gradeSum, 0);
    EXPECT_EQ(e.leftOut.value("1111bbbb").runs, 2);
    EXPECT_EQ(e.questions[0].correctAnswer, 0);
    EXPECT_EQ(e.questions[0].correct, 0);
    EXPECT_EQ(e.questions[0].chosen, (std::array<int, 6>{0, 1, 0, 0, 0, 0}));
}

// The copy installing a test keeps of the one it replaced grades that
// version's runs, when its mark is theirs; lines out of time order give each
// version its earliest run.
TEST_F(Answers, TheKeptCopyOfAReplacedTestGradesItsRuns)
{
    const auto build = [&](const QByteArray &source, const QString &file) {
        QDir().mkpath(path(QStringLiteral("data/tests")));
        ASSERT_TRUE(buildTestFile(larendo::platform::splitLines(source), path(file)).ok);
    };
    build("Q1\r\nA) a*\r\nB) b\r\n********\r\nQ2\r\nA) a*\r\nB) b\r\n", QStringLiteral("data/tests/test1.ini.bak"));
    build("Q1\r\nA) a\r\nB) b*\r\n********\r\nQ2\r\nA) a\r\nB) b*\r\n", QStringLiteral("data/tests/test1.ini"));
    const QByteArray oldVersion = testVersion(readFile(QStringLiteral("data/tests/test1.ini.bak")));
    const QByteArray newVersion = testVersion(readFile(QStringLiteral("data/tests/test1.ini")));
    const auto line = [](const char *user, int day, const QList<int> &chosen, const QByteArray &version) {
        return answersLine(user, QDateTime(QDate(2026, 2, day), QTime(9, 0)), "test1", {1, 2}, chosen, version)
               + "\r\n";
    };
    writeFile(QStringLiteral("otchet.txt.answers"),
              line("a", 5, {1, 1}, oldVersion) + line("b", 3, {1, 2}, oldVersion) + line("c", 9, {2, 2}, newVersion));
    const AnswersAnalysis now = readAnswersAnalysis(course(), "otchet.txt");
    ASSERT_EQ(now.tests.size(), 1);
    EXPECT_EQ(now.tests[0].leftOut.value(oldVersion), (VersionRuns{2, QDateTime(QDate(2026, 2, 3), QTime(9, 0))}));
    EXPECT_EQ(now.tests[0].keptVersion, oldVersion);

    const AnswersAnalysis kept = readAnswersAnalysis(course(), "otchet.txt", oldVersion);
    ASSERT_EQ(kept.tests.size(), 1);
    const TestStats &t = kept.tests[0];
    EXPECT_TRUE(t.keyKnown);
    EXPECT_TRUE(t.keyFromKeptCopy);
    EXPECT_EQ(t.runs, 2);
    EXPECT_DOUBLE_EQ(t.meanGrade(), 4.0); // 2 of 2 and 1 of 2: 5 and 3
    EXPECT_EQ(t.questions[1].correctAnswer, 1);

    // A copy of another version (replaced twice since) says nothing of these runs.
    build("Q1\r\nA) a\r\nB) b*\r\n", QStringLiteral("data/tests/test1.ini.bak"));
    const TestStats unknown = readAnswersAnalysis(course(), "otchet.txt", oldVersion).tests.value(0);
    EXPECT_FALSE(unknown.keyKnown);
    EXPECT_EQ(unknown.gradeSum, 0);
}
