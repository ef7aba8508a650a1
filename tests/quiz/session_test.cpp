/*
 * Drives TestSession from begin to finish against a course built in a temporary folder. begin
 * reads the test file, its settings and the course policy, and may refuse with a reason. answer
 * feeds screen places to the run. finish grades the run, stores the grade and run count for the
 * user, and appends to the test log and its answers file. Each test writes the course first, so
 * the test file and the registered user exist before begin is called. Free functions for grading,
 * test indexes, answer keys and result texts are checked case by case at the end.
 */
#include "quiz/answerlog.h"
#include "quiz/session.h"
#include "quiz/testfile.h"

#include "access/runcount.h"
#include "access/store.h"
#include "access/userregistry.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>

using namespace larendo::quiz;

namespace {

const QByteArray kUser = "ivanov";

// test1 of the course: three questions, the correct answers B, C, A.
void writeCourse(const std::optional<TestSettings> &settings = std::nullopt)
{
    QDir().mkpath(QStringLiteral("data/tests"));
    QDir().mkpath(QStringLiteral("data/info"));
    // Question 3 has only answers A and B; the starred answers are B, C and A, which are 2, 3 and
    // 1 by file number.
    const QList<QByteArray> source{"Q1",    "A) a1",  "B) b1*", "C) c1",  "Q2",   "A) a2",
                                   "B) b2", "C) c2*", "Q3",     "A) a3*", "B) b3"};
    ASSERT_TRUE(buildTestFile(source, testFileOf("test1"), {}, settings).ok);
    // Registers the user whose stored grade and run count the tests read back.
    larendo::access::registerUser(kUser, "pw");
}

const QDateTime kFinishedAt(QDate(2026, 3, 9), QTime(10, 0));

// The file's answers by question: answer each shown question with them.
Finished take(TestSession &s, const QMap<int, int> &answers, Ending ending = Ending::Answered,
              const QByteArray &logPath = "otchet.txt")
{
    // Answers while the shown question's file number is in the map; the first number missing stops
    // the loop, and finish then counts that question and every later one as unanswered.
    while (!s.finished() && answers.contains(s.run().current().number))
        s.answer(s.run().current().positionOf(answers[s.run().current().number]));
    // A fixed finishing time keeps the log and answers lines predictable.
    return s.finish(ending, logPath, kFinishedAt);
}

// The file answer numbers of B, C and A, so every answer is right.
const QMap<int, int> kAllRight{{1, 2}, {2, 3}, {3, 1}};

} // namespace

class Session : public InTempDir {};

TEST_F(Session, AFinishedRunStoresGradeAndCountAndWritesLogAndAnswers)
{
    // Shuffling both questions and answers shows that screen letters, captions and recorded
    // numbers do not follow the file's order.
    writeCourse(TestSettings{.shuffleQuestions = true, .shuffleAnswers = true, .review = Review::WrongWithCorrect});
    TestSession::Start start = TestSession::begin(kUser, "test1", testFileOf("test1"));
    ASSERT_TRUE(start.problem.isEmpty()) << start.problem.toStdString();
    TestSession &s = *start.session;
    // Shuffled answers read A, B, C from the top whatever their letters in the file.
    const ShownQuestion shown = s.shown();
    // Whichever question comes first, question 3 shows two answers and the others show three.
    const int count = s.run().current().number == 3 ? 2 : 3;
    // Shown answers are relettered A, B, C by screen place; the slots past the question's answers,
    // up to five, are empty strings.
    for (int p = 0; p < 5; ++p) {
        if (p < count)
            EXPECT_TRUE(shown.answers[p].startsWith(QChar(u'A' + p) + QStringLiteral(") ")))
                << shown.answers[p].toStdString();
        else
            EXPECT_TRUE(shown.answers[p].isEmpty());
    }
    // No question of this course has an answer at place 4.
    EXPECT_FALSE(s.hasAnswerAt(4));
    EXPECT_EQ(shown.caption, QStringLiteral("Вопрос 1 из 3"));
    // Questions 1 and 2 are right, and question 3 gets answer 2 where 1 is correct: 2 of 3 is 66.7
    // %, grade 4.
    const Finished f = take(s, {{1, 2}, {2, 3}, {3, 2}});
    EXPECT_EQ(f.result.correct, 2);
    EXPECT_EQ(f.result.grade, 4);
    EXPECT_EQ(f.storedGrade, 4);
    EXPECT_TRUE(f.record.problemText().isEmpty()) << f.record.problemText().toStdString();
    // The grade and run count are stored under index 1, which testIndex gives for test1.
    EXPECT_EQ(larendo::access::ReadGrade(kUser, 1), 4);
    EXPECT_EQ(larendo::access::readRunCount(kUser, 1), 1);
    // The log line holds the user, time, date, test name and grade, separated by " | " and ended
    // by CRLF.
    EXPECT_EQ(readFile(QStringLiteral("otchet.txt")), QByteArray("ivanov | 10:00:00 | 09.03.2026 | test1 | 4\r\n"));
    const QByteArray answers = readFile(QStringLiteral("otchet.txt.answers"));
    // The answers file is one line of five '|'-separated fields; the fourth holds the asked file
    // numbers in asked order and the fifth the chosen file answer numbers.
    const QList<QByteArray> fields = answers.trimmed().split('|');
    ASSERT_EQ(fields.size(), 5);
    // The file's numbers: question n was answered by the file's answer the map gave it.
    const QList<QByteArray> asked = fields[3].trimmed().split(' ');
    const QList<QByteArray> chosen = fields[4].trimmed().split(' ');
    const QMap<int, int> given{{1, 2}, {2, 3}, {3, 2}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chosen[i].toInt(), given[asked[i].toInt()]);
    // Only question 3 was wrong, and WrongWithCorrect adds its correct answer, shown without its
    // letter.
    ASSERT_EQ(f.review.size(), 1);
    EXPECT_EQ(f.review[0].correct, QStringLiteral("Правильный ответ: a3"));
}

TEST_F(Session, TheCoursePolicyDecidesTheStoredGradeAndTheRunsAllowed)
{
    writeCourse();
    // Best keeps the higher grade, and at most two runs are allowed.
    writeCourseSettings({GradePolicy::Best, 2});
    auto first = TestSession::begin(kUser, "test1", testFileOf("test1"));
    EXPECT_EQ(take(*first.session, kAllRight).storedGrade, 5);
    auto second = TestSession::begin(kUser, "test1", testFileOf("test1"));
    // Questions are in file order, so question 1 gets the wrong answer 1; question 2 is not in the
    // map, so the run stops there: 0 of 3, grade 1.
    const Finished f = take(*second.session, {{1, 1}});
    EXPECT_EQ(f.result.grade, 1);
    EXPECT_EQ(f.storedGrade, 5) << "a retake never takes back an opened lecture";
    EXPECT_TRUE(f.message().contains(QStringLiteral("лучшая оценка за этот тест: 5")));
    EXPECT_EQ(larendo::access::ReadGrade(kUser, 1), 5);
    // Both allowed runs are used, so the third begin returns a reason and no session.
    const auto third = TestSession::begin(kUser, "test1", testFileOf("test1"));
    EXPECT_FALSE(third.session);
    EXPECT_TRUE(third.problem.contains(QStringLiteral("исчерпаны"))) << third.problem.toStdString();
}

TEST_F(Session, TimeUpOrLeavingCountsTheRestAsWrongAndSaysSo)
{
    writeCourse(TestSettings{.minutes = 1});
    qint64 ms = 0;
    // The last argument is the clock, as in TimeLimit; ms is advanced by hand below.
    auto start = TestSession::begin(kUser, "test1", testFileOf("test1"), systemRandom(), [&] { return ms; });
    TestSession &s = *start.session;
    // Answer 2 on question 1 is correct; without shuffling, place and file number are the same.
    s.answer(s.run().current().positionOf(2));
    // A one-minute limit expires at 60000 ms.
    ms = 60000;
    ASSERT_TRUE(s.limit().expired());
    const Finished f = s.finish(Ending::TimeUp, "otchet.txt", QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
    EXPECT_EQ(f.result.correct, 1);
    EXPECT_EQ(f.result.total, 3);
    EXPECT_EQ(f.result.wrongQuestions, (QList<int>{2, 3}));
    EXPECT_TRUE(f.message().startsWith(QStringLiteral("Время на тест истекло")));
    // Unanswered questions are written as 0 in the answers file.
    EXPECT_TRUE(readFile(QStringLiteral("otchet.txt.answers")).endsWith("| 1 2 3 | 2 0 0\r\n"));
    // A run ended by time still counts toward the runs used.
    EXPECT_EQ(larendo::access::readRunCount(kUser, 1), 1);
}

TEST_F(Session, ARunThatCannotBeginSaysWhy)
{
    struct Case {
        const char *key, *value, *problem;
    };
    const Case cases[] = {
        {"minutes", "abc", "minutes"},
        {"vsego", "abc", "число вопросов не является целым числом"},
        {"vsego", "0", "число вопросов равно 0, а должно быть не меньше 1"},
    };
    // writeCourse rebuilds the test each time, so the file holds only the current case's bad
    // value.
    for (const Case &c : cases) {
        writeCourse();
        // Overwrites one key of section inf with a value that stops begin.
        larendo::access::writeEncodedValue("inf", c.key, c.value, testFileOf("test1"));
        const TestSession::Start start = TestSession::begin(kUser, "test1", testFileOf("test1"));
        EXPECT_FALSE(start.session) << c.key << "=" << c.value;
        EXPECT_TRUE(start.problem.contains(QString::fromUtf8(c.problem))) << start.problem.toStdString();
    }
    // A test whose file does not exist is refused as not found.
    EXPECT_TRUE(TestSession::begin(kUser, "test2", testFileOf("test2")).problem.contains(QStringLiteral("не найден")));
}

TEST_F(Session, OnlyTheQuestionsVsegoNamesAreAsked)
{
    writeCourse();
    larendo::access::writeEncodedValue("inf", "vsego", "2", testFileOf("test1")); // question 3 is never asked
    auto start = TestSession::begin(kUser, "test1", testFileOf("test1"));
    // The caption counts only the questions asked.
    EXPECT_EQ(start.session->shown().caption, QStringLiteral("Вопрос 1 из 2"));
    const Finished f = take(*start.session, kAllRight);
    EXPECT_EQ(f.result.total, 2);
    EXPECT_EQ(f.result.correct, 2);
    EXPECT_EQ(f.result.grade, 5);
}

// Question 1's correct answer is B: only an ap of exactly "2" makes B score,
// and a place where no answer stands scores nothing whatever ap holds.
TEST_F(Session, OnlyTheExactStoredDigitScores)
{
    struct Case {
        const char *ap;
        int position;
        bool scores;
    };
    // Each case stores ap for question 1 and answers at the given place. Only an ap of exactly 2
    // with place 2 scores: a trailing blank, a leading zero and an empty value never score, and
    // places 0, 6 and -2 hold no answer.
    const Case cases[] = {
        {"2", 2, true},  {"2 ", 2, false}, {"02", 2, false},  {"", 2, false},
        {"0", 0, false}, {"6", 6, false},  {"-2", -2, false},
    };
    writeCourse();
    for (const Case &c : cases) {
        // Replaces question 1's stored ap; the next begin reads the file afresh.
        larendo::access::writeEncodedValue("1", "ap", c.ap, testFileOf("test1"));
        auto start = TestSession::begin(kUser, "test1", testFileOf("test1"));
        ASSERT_TRUE(start.session) << start.problem.toStdString();
        start.session->answer(c.position);
        EXPECT_EQ(start.session->run().mistakes().isEmpty(), c.scores) << "ap '" << c.ap << "'";
    }
    // A question without ap (a hand-edited file) scores for no answer.
    const QString file = QStringLiteral("data/tests/test1.ini");
    QByteArray ini = readFile(file);
    // The first ap= line is question 1's, as the check on the key below confirms.
    const qsizetype ap = ini.indexOf("\nap=");
    ASSERT_GE(ap, 0);
    // Removes everything from just after the preceding newline through the line's own newline, so
    // the whole ap line goes and the lines around it stay.
    ini.remove(ap + 1, ini.indexOf('\n', ap + 1) - ap);
    writeFile(file, ini);
    ASSERT_FALSE(larendo::access::readEncodedValueIfPresent("1", "ap", testFileOf("test1")));
    auto start = TestSession::begin(kUser, "test1", testFileOf("test1"));
    // Place 2 held the correct answer B before; without ap it now counts as a mistake.
    start.session->answer(2);
    EXPECT_FALSE(start.session->run().mistakes().isEmpty());
}

// The grade reaches users.ini whatever becomes of the log and the answers
// file, and each of them gets its line whatever becomes of the others; the
// box names what failed and says the grade is kept only when it is.
TEST_F(Session, AFailedWriteStopsNoOtherAndIsReported)
{
    // In one case this path is made a folder, so that the answers write fails.
    const QString answersDir = path(QStringLiteral("otchet.txt.answers"));
    // A log in a folder that does not exist fails both the log line and the answers file beside
    // it, as notWritten spells out.
    const QString missingLog = native(path(QStringLiteral("nofolder/otchet.txt")));
    const QString notWritten = QStringLiteral("Не удалось записать строку в журнал тестов \"%1\": папка не найдена. "
                                              "Не удалось записать ответы в файл \"%1.answers\": папка не найдена.")
                                   .arg(missingLog);
    const QString saved = QStringLiteral(" Оценка сохранена.");
    const QString tell = QStringLiteral(" Сообщите администратору, что журнал тестов недоступен.");
    struct Case {
        const char *name;
        QByteArray log;
        bool usersRefuse;   // users.ini is a folder
        bool answersRefuse; // so is the answers file
        QString logProblem;
    };
    // The cases are a missing log folder, an answers path taken by a folder, users.ini replaced by
    // a folder, and a failing grade together with a failing log; when only users.ini fails, the
    // log and answers succeed, so no log problem is expected.
    const Case cases[] = {
        {"no-log-folder", "nofolder\\otchet.txt", false, false, notWritten + saved + tell},
        {"answers-file-a-folder", "otchet.txt", false, true,
         QStringLiteral("Не удалось записать ответы в файл \"%1\": на этом месте папка, а не файл.")
                 .arg(native(answersDir))
             + saved + tell},
        {"users-ini-a-folder", "otchet.txt", true, false, {}},
        {"nothing-written", "nofolder\\otchet.txt", true, false, notWritten + tell},
    };
    writeCourse();
    // Each case runs as its own user, so grades and run counts from earlier cases do not carry
    // over.
    for (const Case &c : cases)
        larendo::access::registerUser(c.name, "pw");
    // A copy of users.ini with every case's user registered, restored after a case turns the file
    // into a folder.
    const QByteArray users = readFile(QStringLiteral("users.ini"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto start = TestSession::begin(c.name, "test1", testFileOf("test1"));
        ASSERT_TRUE(start.session) << start.problem.toStdString();
        // users.ini is replaced only after begin has succeeded, so the session starts but finish
        // cannot store the grade.
        if (c.usersRefuse) {
            QFile::remove(path(QStringLiteral("users.ini")));
            QDir().mkpath(path(QStringLiteral("users.ini")));
        }
        if (c.answersRefuse)
            QDir().mkpath(answersDir);
        const Finished f = take(*start.session, kAllRight, Ending::Answered, c.log);
        EXPECT_EQ(f.record.logProblem, c.logProblem);
        if (c.usersRefuse) {
            EXPECT_TRUE(f.record.gradeProblem.startsWith(QStringLiteral("Оценка не записана в файл пользователей: ")))
                << f.record.gradeProblem.toStdString();
            // Restores users.ini for the cases that follow.
            QDir(path(QStringLiteral("users.ini"))).removeRecursively();
            writeFile(QStringLiteral("users.ini"), users);
        } else {
            EXPECT_TRUE(f.record.gradeProblem.isEmpty()) << f.record.gradeProblem.toStdString();
            EXPECT_EQ(larendo::access::ReadGrade(c.name, 1), 5);
        }
        // Where the log is reachable, its line is appended even when the grade write failed.
        if (c.log == "otchet.txt") {
            const QByteArray line = testLogLine(c.name, kFinishedAt, "test1", 5) + "\r\n";
            EXPECT_TRUE(readFile(QStringLiteral("otchet.txt")).endsWith(line)) << "the log gets its line";
        }
        // Removes the folder made for the answers case, so it does not refuse later cases'
        // answers.
        QDir(answersDir).removeRecursively();
    }
}

TEST(Grading, ABoundaryBelongsToTheHigherBand)
{
    struct Case {
        int correct, total, grade;
    };
    // Boundary shares land in the higher band: 8 of 10 (80 %) is 5, 6 of 10 is 4, 4 of 5 is 5, and
    // 2 of 3 (66.7 %) is 4, while 1 of 3 (33.3 %) is 2.
    const Case cases[] = {
        {10, 10, 5}, {8, 10, 5}, {7, 10, 4}, {6, 10, 4}, {5, 10, 3}, {4, 10, 3}, {3, 10, 2}, {2, 10, 2},
        {1, 10, 1},  {0, 10, 1}, {4, 5, 5},  {3, 5, 4},  {1, 1, 5},  {0, 1, 1},  {1, 3, 2},  {2, 3, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gradeFor(c.correct, c.total), c.grade) << c.correct << " of " << c.total;
    // Every share exactly on a boundary of 20, 40, 60 or 80 %, over many totals.
    const std::pair<int, int> floors[] = {{80, 5}, {60, 4}, {40, 3}, {20, 2}};
    for (int total = 1; total <= 300; ++total) {
        for (int correct = 0; correct <= total; ++correct) {
            // Comparing 100 × correct with floor × total in integers finds exact boundaries
            // without floating-point error; for total 5 and correct 4, 400 equals 80 × 5.
            const int scaled = 100 * correct;
            for (const auto &[floor, grade] : floors) {
                if (scaled == floor * total) {
                    ASSERT_EQ(gradeFor(correct, total), grade) << correct << " of " << total;
                }
            }
        }
    }
}

TEST(Grading, TestIndexFollowsTheName)
{
    // Only test1 to test12 give their number; test0, test13, another prefix and a bare "test" give
    // 0.
    const std::pair<const char *, int> cases[] = {{"test1", 1}, {"test9", 9},  {"test10", 10}, {"test12", 12},
                                                  {"test0", 0}, {"test13", 0}, {"exam1", 0},   {"test", 0}};
    for (const auto &[name, index] : cases)
        EXPECT_EQ(testIndex(name), index) << name;
}

TEST(Keys, DigitsAndLettersByTheirPlaceOnTheKeyboard)
{
    struct Case {
        const char *name;
        int key;
        QString text;
        int answer;
    };
    // Answers 1 to 5 come from digits 1 to 5 or the keys A to E in either case; on the Russian
    // layout the same physical keys carry other letters and still answer by their place.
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
    // A key code Qt does not know still answers by its text, and a Cyrillic letter that looks
    // Latin answers only by where its key sits, so а on the F key gives 0.
    for (const Case &c : cases)
        EXPECT_EQ(answerOfKey(c.key, c.text), c.answer) << c.name;
}

TEST(Result, TellsCountPercentGradeAndWrongQuestions)
{
    struct Case {
        const char *name;
        RunResult result;
        const char *text;
    };
    // A result's fields are test name, correct, total, grade and wrong questions. The percent uses
    // a comma decimal and a no-break space before %. A grade below 3 adds a line that the next
    // lecture stays closed, except after test10.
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

TEST(Result, PercentIsNeverRoundedUpIntoTheNextBand)
{
    // The percent is truncated to one decimal: 2 of 3 is 66.66…, giving 66,6, and 3999 of 5000 is
    // 79.98, giving 79,9 rather than 80; whole values such as 80 and 0 show no decimals.
    const std::tuple<int, int, const char *> cases[] = {
        {2, 3, "66,6"}, {399, 500, "79,8"}, {3999, 5000, "79,9"}, {4, 5, "80"}, {0, 7, "0"}, {1, 8, "12,5"},
    };
    for (const auto &[correct, total, text] : cases)
        EXPECT_EQ(percentText(correct, total), QString::fromUtf8(text)) << correct << " of " << total;
}
