/*
 * Tests a run of a test from first answer to recorded result. gradeFor maps a share of correct
 * answers to a grade from 1 to 5, and TestRun builds on it: it reads an encoded test file one
 * question per answer and yields either the next question or a RunResult. resultMessage and
 * percentText turn that result into the student's text, and answerOfKey maps key presses to answer
 * numbers. testLogLine, appendTestLog and recordFinishedRun store the outcome: the grade goes into
 * the user registry first, then a line into the test log. TestTakers reads that log back so that
 * neverTaken and gradeText can tell an untaken test1 from a run answered all wrong.
 */
#include "access/userlist.h"
#include "access/userregistry.h"
#include "quiz/testrun.h"

#include "access/store.h"
#include "platform/codec.h"
#include "platform/error.h"
#include "platform/textfile.h"
#include "quiz/testfile.h"
#include "quiz/testtakers.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>

using namespace larendo::quiz;
using larendo::access::WriteEncodedValue;

// The bands are 80 % and up for 5, 60 for 4, 40 for 3, 20 for 2, and 1 below that. A share exactly
// on a limit takes the higher band, for example 8 of 10 gives 5 and 2 of 10 gives 2.
TEST(Grading, ABoundaryBelongsToTheHigherBand)
{
    struct Case {
        int correct, total, grade;
    };
    const Case cases[] = {
        {10, 10, 5}, {8, 10, 5}, {7, 10, 4}, {6, 10, 4}, {5, 10, 3}, {4, 10, 3}, {3, 10, 2}, {2, 10, 2},
        {1, 10, 1},  {0, 10, 1}, {4, 5, 5},  {3, 5, 4},  {1, 1, 5},  {0, 1, 1},  {1, 3, 2},  {2, 3, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gradeFor(c.correct, c.total), c.grade) << c.correct << " of " << c.total;
    // Every share exactly on a boundary of 20, 40, 60 or 80 %, over many totals.
    const std::pair<int, int> floors[] = {{80, 5}, {60, 4}, {40, 3}, {20, 2}};
    // Compares 100·correct with floor·total in integers, so only exact boundaries are checked and
    // no rounding enters. For example 4 of 5 gives 400 = 80·5, which must grade 5.
    for (int total = 1; total <= 300; ++total) {
        for (int correct = 0; correct <= total; ++correct) {
            const int scaled = 100 * correct;
            for (const auto &[floor, grade] : floors) {
                if (scaled == floor * total) {
                    ASSERT_EQ(gradeFor(correct, total), grade) << correct << " of " << total;
                }
            }
        }
    }
}

// Only "test" followed by a number from 1 to 12 in these cases gives that number. test0, test13,
// other prefixes and a bare "test" give 0.
TEST(Grading, TestIndexFollowsTheName)
{
    const std::pair<const char *, int> cases[] = {{"test1", 1}, {"test9", 9},  {"test10", 10}, {"test12", 12},
                                                  {"test0", 0}, {"test13", 0}, {"exam1", 0},   {"test", 0}};
    for (const auto &[name, index] : cases)
        EXPECT_EQ(testIndex(name), index) << name;
}

// Each question's correct answer is B, so the builder stores ap "2". Answer 2 scores and answer 1
// does not.
class Run : public InTempDir {
protected:
    // A test of n questions whose correct answer is always B; vsego as given when set.
    QByteArray makeTest(int n, const char *vsego = nullptr)
    {
        QList<QByteArray> lines;
        for (int k = 1; k <= n; ++k)
            lines << "Q" + QByteArray::number(k) << "A) wrong"
                  << "B) right*"
                  << "********";
        EXPECT_TRUE(buildTestFile(lines, file).ok);
        // vsego is overwritten after the build, so the total asked can differ from the sections
        // present.
        if (vsego)
            WriteEncodedValue("inf", "vsego", vsego, file);
        return file;
    }

    // Answers a fresh run until it is finished: the first `right` answers
    // correctly, then wrongly. Gives the number of answers it took.
    int answerAll(int right)
    {
        // A fresh TestRun each call, so repeated calls in one test do not share progress.
        TestRun run("test1", file);
        for (int step = 1; step <= 1000; ++step) {
            // Every step before the last must yield NextQuestion with the following number. The
            // cap of 1000 steps ends a run that never grades, and the function then returns -1.
            const AnswerOutcome outcome = run.answer(step <= right ? 2 : 1);
            if (const RunResult *graded = std::get_if<RunResult>(&outcome)) {
                result = *graded;
                return step;
            }
            EXPECT_EQ(std::get<NextQuestion>(outcome).number, step + 1);
        }
        return -1;
    }

    const QByteArray file = "\\t.ini";
    RunResult result;
};

// All cases reuse one ten-question file. For example 7 correct is 70 % and grades 4, and 1 correct
// is 10 % and grades 1.
TEST_F(Run, TenQuestionsGradedByTheirCorrectAnswers)
{
    makeTest(10);
    const std::pair<int, int> cases[] = {{8, 5}, {7, 4}, {6, 4}, {4, 3}, {2, 2}, {1, 1}, {0, 1}};
    for (const auto &[right, grade] : cases) {
        EXPECT_EQ(answerAll(right), 10);
        EXPECT_EQ(result.correct, right);
        EXPECT_EQ(result.total, 10);
        EXPECT_EQ(result.grade, grade) << right;
        EXPECT_EQ(result.testName, "test1");
    }
}

TEST_F(Run, AsksExactlyVsegoQuestions)
{
    makeTest(1);
    EXPECT_EQ(answerAll(1), 1);
    EXPECT_EQ(result.grade, 5);
    EXPECT_EQ(answerAll(0), 1);
    EXPECT_EQ(result.grade, 1);

    // Rebuilding over the one-question file leaves five sections, but vsego 3 ends the run after
    // the third answer.
    makeTest(5, "3"); // sections 4 and 5 are never asked
    EXPECT_EQ(answerAll(5), 3);
    EXPECT_EQ(result.correct, 3);
}

// The chosen number is scored only against ap written exactly as that digit. A blank, a leading
// zero or an empty value never scores.
TEST_F(Run, OnlyTheExactStoredDigitScores)
{
    makeTest(1);
    const std::pair<const char *, bool> cases[] = {{"2", true}, {"2 ", false}, {"02", false}, {"", false}};
    for (const auto &[ap, scores] : cases) {
        WriteEncodedValue("1", "ap", ap, file);
        TestRun run("test1", file);
        run.answer(2);
        EXPECT_EQ(run.correct(), scores ? 1 : 0) << "ap '" << ap << "'";
    }
    // Even when ap matches these numbers, an answer outside 1 to 5 scores 0.
    for (const int outOfRange : {0, 6, -2}) { // no button gives these: they score nothing
        WriteEncodedValue("1", "ap", QByteArray::number(outOfRange), file);
        TestRun run("test1", file);
        run.answer(outOfRange);
        EXPECT_EQ(run.correct(), 0) << outOfRange;
    }
    // With section 1 erased there is no ap, so answer 2 scores 0.
    larendo::access::EraseIniSection("1", file); // a missing ap scores for no answer
    TestRun run("test1", file);
    run.answer(2);
    EXPECT_EQ(run.correct(), 0);
}

// The first answer is scored and the run moves to question 2 before the bad total throws. After
// the error, question() is 2 and correct() is 1.
TEST_F(Run, ABadTotalStopsTheStepAfterTheRunMovedOn)
{
    struct Case {
        const char *vsego;
        const char *message;
    };
    const Case cases[] = {
        {"abc", "'abc' is not a valid integer value"},
        {"0", "число вопросов равно 0, а должно быть не меньше 1"},
    };
    for (const Case &c : cases) {
        makeTest(3, c.vsego);
        TestRun run("test1", file);
        try {
            run.answer(2);
            ADD_FAILURE() << "no error for " << c.vsego;
        } catch (const larendo::platform::PlatformError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        EXPECT_EQ(run.question(), 2);
        EXPECT_EQ(run.correct(), 1);
    }
}

// Right answers at steps 1 and 3, wrong at 2, 4 and 5, so 2 of 5 correct (40 %) and the wrong list
// is {2, 4, 5}.
TEST_F(Run, WrongAnswersAreRecordedByQuestionNumber)
{
    makeTest(5);
    TestRun run("test3", file);
    AnswerOutcome outcome;
    for (const int chosen : {2, 1, 2, 5, 1})
        outcome = run.answer(chosen);
    const RunResult &graded = std::get<RunResult>(outcome);
    EXPECT_EQ(graded.correct, 2);
    EXPECT_EQ(graded.wrongQuestions, (QList<int>{2, 4, 5}));
    EXPECT_EQ(graded.grade, gradeFor(2, 5));
}

// Digits 1 to 5 and Latin A to E map to answers 1 to 5. Russian-layout letters on the same
// physical keys map the same way, and with Key_unknown the typed text decides.
TEST(Keys, DigitsAndLettersByTheirPlaceOnTheKeyboard)
{
    struct Case {
        const char *name;
        int key;
        QString text;
        int answer;
    };
    const Case cases[] = {
        {"digit-1", Qt::Key_1, QStringLiteral("1"), 1},
        {"digit-5", Qt::Key_5, QStringLiteral("5"), 5},
        {"latin-a", Qt::Key_A, QStringLiteral("a"), 1},
        {"latin-E-shifted", Qt::Key_E, QStringLiteral("E"), 5},
        // The Russian layout names the same keys by their Cyrillic letters.
        {"russian-ef-is-A", 0x0424, QStringLiteral("ф"), 1},
        {"russian-i-is-B", 0x0418, QStringLiteral("и"), 2},
        {"russian-es-is-C", 0x0421, QStringLiteral("с"), 3},
        {"russian-ve-is-D", 0x0412, QStringLiteral("в"), 4},
        {"russian-u-is-E", 0x0423, QStringLiteral("у"), 5},
        {"text-only", Qt::Key_unknown, QStringLiteral("у"), 5},
        // Keys that answer nothing.
        {"digit-6", Qt::Key_6, QStringLiteral("6"), 0},
        {"digit-0", Qt::Key_0, QStringLiteral("0"), 0},
        {"latin-f", Qt::Key_F, QStringLiteral("f"), 0},
        {"russian-a-looks-latin", 0x0410, QStringLiteral("а"), 0}, // the F key
        {"tab", Qt::Key_Tab, QStringLiteral("\t"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(answerOfKey(c.key, c.text), c.answer) << c.name;
}

// The percent uses a comma and a non-breaking space before "%". An empty wrong list reads as no
// mistakes. The case named below-three adds a line about the closed next lecture, while the test10
// case expects none.
TEST(Result, TellsCountPercentGradeAndWrongQuestions)
{
    struct Case {
        const char *name;
        RunResult result;
        const char *text;
    };
    const Case cases[] = {
        {"nine-of-twelve",
         {"test1", 9, 12, 4, {3, 7, 11}},
         "Тестирование №1: правильных ответов 9 из 12 (75\u00a0%). Оценка: 4. Ошибки в вопросах: 3, 7, 11."},
        {"all-right",
         {"test2", 5, 5, 5, {}},
         "Тестирование №2: правильных ответов 5 из 5 (100\u00a0%). Оценка: 5. Ошибок нет."},
        {"below-three",
         {"test3", 1, 3, 2, {2, 3}},
         "Тестирование №3: правильных ответов 1 из 3 (33,3\u00a0%). Оценка: 2. Ошибки в вопросах: 2, 3.\n"
         "Следующая лекция останется закрытой, пока тест не будет сдан на оценку 3 или выше."},
        {"last-test-opens-nothing",
         {"test10", 0, 1, 1, {1}},
         "Тестирование №10: правильных ответов 0 из 1 (0\u00a0%). Оценка: 1. Ошибки в вопросах: 1."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resultMessage(c.result).toStdString(), std::string(c.text)) << c.name;
}

// Truncates to one decimal and drops ",0". 3999 of 5000 is 79.98 %, shown as "79,9" rather than
// rounded to 80, a value that would read as the 5 band.
TEST(Result, PercentIsNeverRoundedUpIntoTheNextBand)
{
    const std::tuple<int, int, const char *> cases[] = {
        {2, 3, "66,6"}, {399, 500, "79,8"}, {3999, 5000, "79,9"}, {4, 5, "80"}, {0, 7, "0"}, {1, 8, "12,5"},
    };
    for (const auto &[correct, total, text] : cases)
        EXPECT_EQ(percentText(correct, total), QString::fromUtf8(text)) << correct << " of " << total;
}

class TestLog : public InTempDir {};

TEST_F(TestLog, LineHasFiveFieldsInFixedFormatsAndNothingEscaped)
{
    // The system's locale plays no part: the same line in every country.
    const QDateTime at(QDate(2010, 2, 1), QTime(9, 3, 5));
    // The fields are user, hh:mm:ss, dd.MM.yyyy, test name and grade, joined by " | ".
    EXPECT_EQ(testLogLine("student1", at, "test3", 4), "student1 | 09:03:05 | 01.02.2010 | test3 | 4");
    // A "|" inside the name is written as is, so readers must take the user as everything before
    // the last four fields.
    EXPECT_EQ(testLogLine(ansi("Иван|ов"), at, "test10", 5), ansi("Иван|ов") + " | 09:03:05 | 01.02.2010 | test10 | 5");
}

// Relative paths with backslashes resolve against the current folder. Each call adds one
// CRLF-ended line, creating the file on first use.
TEST_F(TestLog, FirstRunCreatesTheLogAndTheNextAppends)
{
    QDir().mkpath(QStringLiteral("data"));
    appendTestLog("data\\otchet.txt", "a | 1");
    EXPECT_EQ(readFile(QStringLiteral("data/otchet.txt")), QByteArray("a | 1\r\n"));
    appendTestLog("data\\otchet.txt", "b | 2");
    EXPECT_EQ(readFile(QStringLiteral("data/otchet.txt")), QByteArray("a | 1\r\nb | 2\r\n"));
    // An absolute path, as the administrator may type it.
    appendTestLog(path(QStringLiteral("abs.txt")).toLocal8Bit(), "c");
    EXPECT_EQ(readFile(QStringLiteral("abs.txt")), QByteArray("c\r\n"));
}

// The error names the log and its path, and no missing folder is created to make the write
// succeed.
TEST_F(TestLog, ALogThatCannotBeWrittenRaisesNamingIt)
{
    try {
        appendTestLog("nofolder\\otchet.txt", "x");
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
    // Only lines of exactly "test1" count, and user names compare without regard to letter case. A
    // name holding " | " is taken whole, an LF-only line still reads, and a line with too few
    // fields is skipped.
    const TestTakers takers = TestTakers::fromLog(log, "test1");
    EXPECT_TRUE(takers.took(ansi("пЕТРОВ")));
    EXPECT_TRUE(takers.took("old | name"));
    EXPECT_FALSE(takers.took(ansi("Сидоров"))); // another test
    EXPECT_FALSE(takers.took(ansi("Орлов")));   // test10 is no run of test1
    EXPECT_FALSE(takers.took("broken line"));

    // Table rows: neverTaken holds only for test1 with grade 1 and no run of that user in a known
    // log, or for a stored grade of 0. An unread log (nullopt) makes the test1 case false, and
    // gradeText shows "—" exactly when neverTaken holds.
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

// An existing folder without the file loads as an empty log. A missing folder, an empty path, or a
// folder standing where the file should be gives nullopt.
TEST_F(TestLog, ALogMissingFromItsFolderIsEmptyAndAMissingFolderIsUnknown)
{
    QDir().mkpath(QStringLiteral("data"));
    ASSERT_TRUE(TestTakers::load("data\\otchet.txt", "test1").has_value());
    EXPECT_FALSE(TestTakers::load("nofolder\\otchet.txt", "test1").has_value());
    EXPECT_FALSE(TestTakers::load("", "test1").has_value());
    QDir().mkpath(QStringLiteral("data/dir.txt"));
    EXPECT_FALSE(TestTakers::load("data\\dir.txt", "test1").has_value());
    appendTestLog("data\\otchet.txt", testLogLine("s", QDateTime::currentDateTime(), "test1", 1));
    EXPECT_TRUE(TestTakers::load("data\\otchet.txt", "test1")->took("S"));
}

// The log's reader is told in Russian why the line could not be written.
TEST_F(TestLog, FailedAppendSaysWhyInRussian)
{
    // A folder named folder.txt makes the append fail with a reason other than a missing folder.
    QDir().mkpath(path(QStringLiteral("folder.txt")));
    const std::pair<const char *, const char *> cases[] = {
        {"nofolder\\otchet.txt", "папка не найдена"},
        {"folder.txt", "нет доступа"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        const QString message = messageOf([&] { appendTestLog(c.first, "x"); });
        EXPECT_TRUE(message.endsWith(QStringLiteral(": ") + QString::fromUtf8(c.second))) << message.toStdString();
    }
}

// The end of a run: the grade reaches users.ini whatever becomes of the log.
TEST_F(TestLog, FinishedRunIsRecordedGradeFirst)
{
    // The grade is written to users.ini before the log is touched. In the first call the log
    // folder is missing, so the grade "4" is stored and only the log problem is reported, with a
    // note that the grade was saved.
    const QDateTime at(QDate(2026, 12, 11), QTime(12, 0, 0));
    WriteEncodedValue("student", "test2", "0", larendo::access::kUserRegistryFile);

    RunRecord record = recordFinishedRun("student", "test2", 4, "nofolder\\log.txt", at);
    EXPECT_EQ(larendo::access::ReadEncodedValue("student", "test2", larendo::access::kUserRegistryFile),
              QByteArray("4"));
    EXPECT_TRUE(record.gradeProblem.isEmpty());
    const QString log = QDir::toNativeSeparators(path(QStringLiteral("nofolder/log.txt")));
    EXPECT_EQ(record.problemText(),
              QStringLiteral("Не удалось записать строку в журнал тестов \"%1\": папка не найдена. "
                             "Оценка сохранена. Сообщите администратору, что журнал тестов недоступен.")
                  .arg(log));

    record = recordFinishedRun("student", "test3", 5, "log.txt", at);
    EXPECT_TRUE(record.problemText().isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("log.txt")), QByteArray("student | 12:00:00 | 11.12.2026 | test3 | 5\r\n"));

    // users.ini cannot be written: the log still gets its line, and nothing promises a later save.
    QFile::remove(path(QStringLiteral("users.ini")));
    // A folder named users.ini makes the registry write fail. The log line must still be appended,
    // and gradeProblem carries its own prefix.
    QDir().mkpath(path(QStringLiteral("users.ini")));
    record = recordFinishedRun("student", "test1", 3, "log.txt", at);
    EXPECT_FALSE(record.gradeProblem.isEmpty());
    EXPECT_TRUE(record.logProblem.isEmpty());
    EXPECT_TRUE(record.gradeProblem.startsWith(QStringLiteral("Оценка не записана в файл пользователей: ")))
        << record.gradeProblem.toStdString();
    EXPECT_TRUE(readFile(QStringLiteral("log.txt")).endsWith("test1 | 3\r\n"));
}
