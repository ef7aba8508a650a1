#include "session/folderstore.h"
#include "session/session.h"

#include "access/adminsettings.h"
#include "access/cipher.h"
#include "access/userlist.h"
#include "access/userregistry.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/filelock.h"
#include "quiz/answerlog.h"
#include "quiz/coursesettings.h"
#include "quiz/pendinggrades.h"
#include "quiz/testfile.h"
#include "quiz/testtakers.h"
#include "support/tempdir.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>

#include <atomic>

using namespace larendo;
using namespace larendo::quiz;
using larendo::session::Role;
using larendo::session::SignInResult;

namespace {

const QByteArray kUser = "ivanov";
const QDateTime kFinishedAt(QDate(2026, 3, 9), QTime(10, 0));

// The file's answer of each question, told by what the screen shows: the
// question "Q<n>" and the marked answer's text.
const QMap<QString, QString> kAllRight{{QStringLiteral("Q1"), QStringLiteral("b1")},
                                       {QStringLiteral("Q2"), QStringLiteral("c2")},
                                       {QStringLiteral("Q3"), QStringLiteral("a3")}};

} // namespace

class Session : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        platform::setClock([] { return kFinishedAt; });
    }
    void TearDown() override
    {
        platform::setClock({});
        InTempDir::TearDown();
    }

    // test1 of the course: three questions, the correct answers B, C, A; a
    // student and the administrator's settings with the log otchet.txt.
    void writeCourse(const std::optional<TestSettings> &settings = std::nullopt, const QByteArray &log = "otchet.txt")
    {
        QDir(dir()).mkpath(QStringLiteral("data/tests"));
        QDir(dir()).mkpath(QStringLiteral("data/info"));
        const QList<QByteArray> source{"Q1",    "A) a1",  "B) b1*", "C) c1",  "Q2",   "A) a2",
                                       "B) b2", "C) c2*", "Q3",     "A) a3*", "B) b3"};
        ASSERT_TRUE(buildTestFile(source, data("\\data\\tests\\test1.ini"), {}, settings).ok);
        access::registerUser(course(), kUser, "pw");
        access::writeAdminSettings(course(), "admin", "secret", log);
    }

    std::unique_ptr<session::Session> signedIn(const QByteArray &user = kUser)
    {
        auto s = std::make_unique<session::Session>(course(), std::make_unique<session::FolderStore>(course()));
        s->readAdminSettings();
        EXPECT_EQ(s->signIn(QString::fromLatin1(user), QStringLiteral("pw")), SignInResult::Student);
        return s;
    }

    // Answers each question shown with the answer the map names for it, while it names one.
    static Finished take(session::Session &s, const QMap<QString, QString> &answers, Ending ending = Ending::Answered)
    {
        while (s.running()) {
            const ShownQuestion q = s.question();
            if (!answers.contains(q.text))
                break;
            int position = 0;
            for (int p = 1; p <= 5; ++p) {
                if (q.answers[size_t(p - 1)].trimmed().endsWith(answers[q.text]))
                    position = p;
            }
            if (const std::optional<Ending> end = s.answer(position)) {
                ending = *end;
                break;
            }
        }
        return s.finishRun(ending);
    }

    int storedGrade(const QByteArray &user, int n) const
    {
        return access::gradeOf(access::readUserRecord(course(), user).gradeTexts[size_t(n)]);
    }
};

TEST_F(Session, AFinishedRunStoresGradeAndCountAndWritesLogAndAnswers)
{
    writeCourse(TestSettings{.shuffleQuestions = true, .shuffleAnswers = true, .review = Review::WrongWithCorrect});
    const auto s = signedIn();
    ASSERT_EQ(s->beginRun("test1"), QString());
    // Shuffled answers read A, B, C from the top whatever their letters in the file.
    const ShownQuestion shown = s->question();
    const int count = shown.text == u"Q3" ? 2 : 3;
    for (int p = 0; p < 5; ++p) {
        if (p < count)
            EXPECT_TRUE(shown.answers[size_t(p)].startsWith(QChar(u'A' + p) + QStringLiteral(") ")))
                << shown.answers[size_t(p)].toStdString();
        else
            EXPECT_TRUE(shown.answers[size_t(p)].isEmpty());
    }
    EXPECT_FALSE(s->hasAnswerAt(4));
    EXPECT_EQ(shown.caption, QStringLiteral("Вопрос 1 из 3"));
    QMap<QString, QString> oneWrong = kAllRight;
    oneWrong[QStringLiteral("Q3")] = QStringLiteral("b3");
    int logLocks = 0; // a step of the run each, and one for its log line, answers line and end mark together
    platform::setLockCreator([&](const QString &lockPath, const QByteArray &content) {
        logLocks += lockPath.endsWith(QStringLiteral("otchet.txt.lock"));
        QFile f(lockPath);
        return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(content) == content.size();
    });
    const Finished f = take(*s, oneWrong);
    platform::setLockCreator({});
    EXPECT_EQ(logLocks, 3 + 1);
    EXPECT_TRUE(readFile(QStringLiteral("otchet.txt.runs")).contains("ended | "));
    EXPECT_EQ(f.result.correct, 2);
    EXPECT_EQ(f.result.grade, 4);
    EXPECT_EQ(f.storedGrade, 4);
    EXPECT_TRUE(f.record.problemText().isEmpty()) << f.record.problemText().toStdString();
    EXPECT_EQ(storedGrade(kUser, 1), 4);
    EXPECT_EQ(s->grades()[1], 4);
    EXPECT_EQ(access::readRunCount(course(), kUser, 1), 1);
    EXPECT_EQ(readFile(QStringLiteral("otchet.txt")), QByteArray("ivanov | 10:00:00 | 09.03.2026 | test1 | 4\r\n"));
    const QList<QByteArray> fields = readFile(QStringLiteral("otchet.txt.answers")).trimmed().split('|');
    ASSERT_EQ(fields.size(), 6);
    EXPECT_EQ(fields[5].trimmed(), "#" + testVersion(readFile(QStringLiteral("data/tests/test1.ini"))));
    // The file's numbers: question 3 was answered by its answer 2, the others by their correct ones.
    const QList<QByteArray> asked = fields[3].trimmed().split(' ');
    const QList<QByteArray> chosen = fields[4].trimmed().split(' ');
    const QMap<int, int> given{{1, 2}, {2, 3}, {3, 2}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(chosen[i].toInt(), given[asked[i].toInt()]);
    ASSERT_EQ(f.review.size(), 1);
    EXPECT_EQ(f.review[0].correct, QStringLiteral("Правильный ответ: a3"));
}

// The test is read once when the run begins: a file changed meanwhile grades nothing differently.
TEST_F(Session, ARunIsGradedByTheTestAsItWasWhenItBegan)
{
    writeCourse();
    const auto s = signedIn();
    ASSERT_EQ(s->beginRun("test1"), QString());
    access::writeEncodedValue("1", "ap", "1", data("\\data\\tests\\test1.ini"));
    EXPECT_EQ(take(*s, kAllRight).result.correct, 3);
}

TEST_F(Session, TheCoursePolicyDecidesTheStoredGradeAndTheRunsAllowed)
{
    writeCourse();
    writeCourseSettings(course(), {GradePolicy::Best, 2});
    const auto s = signedIn();
    ASSERT_EQ(s->beginRun("test1"), QString());
    EXPECT_EQ(take(*s, kAllRight).storedGrade, 5);
    ASSERT_EQ(s->beginRun("test1"), QString());
    const Finished f = take(*s, {{QStringLiteral("Q1"), QStringLiteral("a1")}});
    EXPECT_EQ(f.result.grade, 1);
    EXPECT_EQ(f.storedGrade, 5) << "a retake never takes back an opened lecture";
    EXPECT_TRUE(f.message().contains(QStringLiteral("лучшая оценка за этот тест: 5")));
    EXPECT_EQ(storedGrade(kUser, 1), 5);
    EXPECT_EQ(s->grades()[1], 5);
    const QString third = s->beginRun("test1");
    EXPECT_FALSE(s->running());
    EXPECT_TRUE(third.contains(QStringLiteral("исчерпаны"))) << third.toStdString();
}

TEST_F(Session, TimeUpOrLeavingCountsTheRestAsWrongAndSaysSo)
{
    writeCourse(TestSettings{.minutes = 1});
    qint64 ms = 0;
    for (const Ending ending : {Ending::TimeUp, Ending::Left}) {
        const auto s = signedIn();
        ASSERT_EQ(s->beginRun("test1", systemRandom(), [&] { return ms; }), QString());
        EXPECT_TRUE(s->timed());
        EXPECT_FALSE(s->answer(2)); // Q1's b1
        Finished f;
        if (ending == Ending::TimeUp) {
            ms += 60000;
            EXPECT_EQ(s->answer(1), Ending::TimeUp) << "an answer after the time is not counted";
            f = s->finishRun(Ending::TimeUp);
            EXPECT_TRUE(f.message().startsWith(QStringLiteral("Время на тест истекло")));
        } else {
            const std::optional<Finished> left = s->leaveRun();
            ASSERT_TRUE(left) << "leaving a timed run finishes it";
            f = *left;
            EXPECT_TRUE(f.message().startsWith(QStringLiteral("Тест с ограничением времени прерван")));
        }
        EXPECT_FALSE(s->running());
        EXPECT_EQ(f.result.correct, 1);
        EXPECT_EQ(f.result.total, 3);
        EXPECT_EQ(f.result.wrongQuestions, (QList<int>{2, 3}));
        EXPECT_TRUE(readFile(QStringLiteral("otchet.txt.answers")).contains("| 1 2 3 | 2 0 0 | #"));
    }
    EXPECT_EQ(access::readRunCount(course(), kUser, 1), 2);
}

// Counted as it began, and dropped: no grade, no log line, and no later sign-in finishes it.
TEST_F(Session, LeavingAnUntimedRunGradesAndLogsNothing)
{
    writeCourse();
    const auto s = signedIn();
    ASSERT_EQ(s->beginRun("test1"), QString());
    EXPECT_EQ(
        s->leavingRunText(),
        QStringLiteral("Идет тест: он будет прерван без оценки, ответы не будут учтены, а попытка будет засчитана."));
    EXPECT_FALSE(s->answer(2));
    EXPECT_FALSE(s->leaveRun());
    EXPECT_FALSE(s->running());
    EXPECT_EQ(access::readRunCount(course(), kUser, 1), 1);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("otchet.txt"))));
    EXPECT_EQ(signedIn()->signInNote(), QString());
    EXPECT_EQ(storedGrade(kUser, 1), 1);
}

// The program killed in the middle of a run (here: the session gone without
// finishing it), or the student gone to another computer: the next sign-in
// finishes the run as the time would have, once, on any computer.
TEST_F(Session, ARunCutShortIsFinishedAtTheNextSignIn)
{
    writeCourse(TestSettings{.minutes = 20});
    writeCourseSettings(course(), {GradePolicy::Last, 2});
    {
        const auto s = signedIn();
        ASSERT_EQ(s->beginRun("test1"), QString());
        EXPECT_EQ(access::readRunCount(course(), kUser, 1), 1) << "counted before the first question";
        EXPECT_TRUE(s->leavingRunText().startsWith(QStringLiteral("Идет тест с ограничением времени")));
        const ShownQuestion q = s->question();
        for (int p = 1; p <= 5; ++p) {
            if (q.answers[size_t(p - 1)].trimmed().endsWith(kAllRight[q.text])) {
                EXPECT_FALSE(s->answer(p)); // the first question, right
            }
        }
        s->answer(5); // the second, an empty place: wrong
    }                 // killed
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("otchet.txt"))));
    platform::setClock([] { return kFinishedAt.addSecs(3600); });
    const auto again = signedIn();
    EXPECT_EQ(again->signInNote(),
              QStringLiteral("Тест «Тестирование №1», начатый 09.03.2026 в 10:00 и прерванный, завершён: данные ответы "
                             "учтены, остальные вопросы засчитаны как неверные, правильных ответов 1 из 3, оценка 2."));
    EXPECT_EQ(again->grades()[1], 2);
    EXPECT_EQ(storedGrade(kUser, 1), 2);
    EXPECT_EQ(access::readRunCount(course(), kUser, 1), 1) << "counted once";
    EXPECT_EQ(readFile(QStringLiteral("otchet.txt")), QByteArray("ivanov | 11:00:00 | 09.03.2026 | test1 | 2\r\n"));
    const QByteArray answers = readFile(QStringLiteral("otchet.txt.answers"));
    EXPECT_TRUE(answers.contains("ivanov | 09.03.2026 11:00:00 | test1 | 1 2 3 | 2 ")) << answers.toStdString();
    EXPECT_TRUE(answers.endsWith(" 0 | #" + testVersion(readFile(QStringLiteral("data/tests/test1.ini"))) + "\r\n"));
    EXPECT_EQ(signedIn()->signInNote(), QString()) << "finished once";
    // The runs limit counts the run cut short: one more is allowed, then none.
    ASSERT_EQ(again->beginRun("test1"), QString());
    again->signOut();
    EXPECT_TRUE(signedIn()->beginRun("test1").contains(QStringLiteral("исчерпаны")));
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
        {"vsego", "4", "указано вопросов: 4, а вопроса 4 в нём нет"},
    };
    for (const Case &c : cases) {
        writeCourse();
        access::writeEncodedValue("inf", c.key, c.value, data("\\data\\tests\\test1.ini"));
        const auto s = signedIn();
        const QString problem = s->beginRun("test1");
        EXPECT_FALSE(s->running()) << c.key << "=" << c.value;
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
    }
    EXPECT_TRUE(signedIn()->beginRun("test2").contains(QStringLiteral("не найден")));
}

TEST_F(Session, OnlyTheQuestionsVsegoNamesAreAsked)
{
    writeCourse();
    access::writeEncodedValue("inf", "vsego", "2", data("\\data\\tests\\test1.ini")); // question 3 is never asked
    const auto s = signedIn();
    ASSERT_EQ(s->beginRun("test1"), QString());
    EXPECT_EQ(s->question().caption, QStringLiteral("Вопрос 1 из 2"));
    const Finished f = take(*s, kAllRight);
    EXPECT_EQ(f.result.total, 2);
    EXPECT_EQ(f.result.correct, 2);
    EXPECT_EQ(f.result.grade, 5);
}

// Question 1's correct answer is B: only an ap of exactly "2" makes B score,
// and a place where no answer stands scores nothing whatever ap holds; a
// question without ap (a hand-edited file) scores for no answer.
TEST_F(Session, OnlyTheExactStoredDigitScores)
{
    struct Case {
        const char *ap; // nullptr: no ap at all
        int position;
        bool scores;
    };
    const Case cases[] = {
        {"2", 2, true},  {"2 ", 2, false}, {"02", 2, false},  {"", 2, false},
        {"0", 0, false}, {"6", 6, false},  {"-2", -2, false}, {nullptr, 2, false},
    };
    writeCourse();
    const QByteArray built = readFile(QStringLiteral("data/tests/test1.ini"));
    for (const Case &c : cases) {
        writeFile(QStringLiteral("data/tests/test1.ini"), built);
        if (c.ap) {
            access::writeEncodedValue("1", "ap", c.ap, data("\\data\\tests\\test1.ini"));
        } else {
            QByteArray ini = built;
            const qsizetype ap = ini.indexOf("\nap=");
            ASSERT_GE(ap, 0);
            ini.remove(ap + 1, ini.indexOf('\n', ap + 1) - ap);
            writeFile(QStringLiteral("data/tests/test1.ini"), ini);
        }
        const auto s = signedIn();
        ASSERT_EQ(s->beginRun("test1"), QString());
        s->answer(c.position);
        const Finished f = s->finishRun(Ending::Answered);
        EXPECT_EQ(!f.result.wrongQuestions.contains(1), c.scores) << "ap '" << (c.ap ? c.ap : "none") << "'";
    }
}

// The grade reaches users.ini whatever becomes of the log and the answers
// file, and each of them gets its line whatever becomes of the others; the
// box names what failed and says the grade is kept only when it is.
TEST_F(Session, AFailedWriteStopsNoOtherAndIsReported)
{
    const QString answersDir = path(QStringLiteral("otchet.txt.answers"));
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
    const Case cases[] = {
        {"no-log-folder", "nofolder\\otchet.txt", false, false, notWritten + saved + tell},
        {"answers-file-a-folder", "otchet.txt", false, true,
         QStringLiteral("Не удалось записать ответы в файл \"%1\": на этом месте папка, а не файл.")
                 .arg(native(answersDir))
             + saved + tell},
        {"users-ini-a-folder", "otchet.txt", true, false, {}},
        {"nothing-written", "nofolder\\otchet.txt", true, false, notWritten + tell},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeCourse(std::nullopt, c.log);
        access::registerUser(course(), c.name, "pw");
        const QByteArray users = readFile(QStringLiteral("users.ini"));
        const auto s = signedIn(c.name);
        ASSERT_EQ(s->beginRun("test1"), QString());
        if (c.usersRefuse) {
            QFile::remove(path(QStringLiteral("users.ini")));
            QDir().mkpath(path(QStringLiteral("users.ini")));
        }
        if (c.answersRefuse)
            QDir().mkpath(answersDir);
        const Finished f = take(*s, kAllRight);
        EXPECT_EQ(f.record.logProblem, c.logProblem);
        if (c.usersRefuse) {
            EXPECT_TRUE(f.record.gradeProblem.startsWith(QStringLiteral("Оценка не записана в файл пользователей: ")))
                << f.record.gradeProblem.toStdString();
            EXPECT_EQ(s->grades()[1], 5) << "the grade held here stands for the one the file refused";
            QDir(path(QStringLiteral("users.ini"))).removeRecursively();
            writeFile(QStringLiteral("users.ini"), users);
        } else {
            EXPECT_TRUE(f.record.gradeProblem.isEmpty()) << f.record.gradeProblem.toStdString();
            EXPECT_EQ(storedGrade(c.name, 1), 5);
        }
        if (c.log == "otchet.txt") {
            const QByteArray line = testLogLine(c.name, kFinishedAt, "test1", 5) + "\r\n";
            EXPECT_TRUE(readFile(QStringLiteral("otchet.txt")).endsWith(line)) << "the log gets its line";
        }
        QDir(answersDir).removeRecursively();
    }
}

// Who signs in as what: the administrator by the settings' login and
// password, a student by users.ini; grades below the pass mark keep what
// follows their test closed.
TEST_F(Session, SignInByRoleAndWhatTheGradesOpen)
{
    writeCourse();
    access::GradeArray grades{};
    grades[1] = 3;
    grades[2] = 2;
    access::saveGrades(course(), kUser, grades);
    session::Session s(course(), std::make_unique<session::FolderStore>(course()));
    EXPECT_EQ(s.signIn(QStringLiteral("admin"), QStringLiteral("secret")), SignInResult::Refused)
        << "without the settings read nobody is the administrator";
    s.readAdminSettings();
    EXPECT_EQ(s.signIn(QStringLiteral("admin"), QStringLiteral("wrong")), SignInResult::WrongAdminPassword);
    EXPECT_FALSE(s.signedIn());
    EXPECT_EQ(s.signIn(QStringLiteral("ivanov"), QStringLiteral("wrong")), SignInResult::Refused);
    EXPECT_EQ(s.signIn(QStringLiteral("admin"), QStringLiteral("secret")), SignInResult::Administrator);
    EXPECT_EQ(s.role(), Role::Administrator);
    EXPECT_TRUE(s.lockedItems().isEmpty());
    s.signOut();
    EXPECT_EQ(s.role(), Role::Nobody);
    EXPECT_EQ(s.signIn(QStringLiteral("ivanov"), QStringLiteral("pw")), SignInResult::Student);
    EXPECT_EQ(s.grades()[1], 3);
    const QList<QByteArray> locked = s.lockedItems();
    EXPECT_FALSE(locked.contains("test2")) << "test1 passed with the pass mark";
    EXPECT_TRUE(locked.contains("test3")) << "test2 below the pass mark";
    EXPECT_TRUE(locked.contains("test10"));
    EXPECT_TRUE(s.openedItems().contains("n2"));
    EXPECT_EQ(s.gradeTexts(kUser).mid(0, 3),
              (QStringList{QStringLiteral("3"), QStringLiteral("2"), quiz::kNotTakenText}));
}

TEST_F(Session, RegistrationAndRemovalSayWhatHappened)
{
    writeCourse();
    session::Session s(course(), std::make_unique<session::FolderStore>(course()));
    s.readAdminSettings();
    const session::Answer admin = s.registerUser(QStringLiteral("ADMIN"), QStringLiteral("x"));
    EXPECT_FALSE(admin.ok) << "the administrator's login in any case is refused";
    const session::Answer again = s.registerUser(QStringLiteral("ivanov"), QStringLiteral("x"));
    EXPECT_FALSE(again.ok);
    const session::Answer fresh = s.registerUser(QStringLiteral("petrov"), QStringLiteral("x"));
    EXPECT_TRUE(fresh.ok);
    EXPECT_EQ(fresh.names, (QStringList{QStringLiteral("ivanov"), QStringLiteral("petrov")}));
    EXPECT_EQ(s.removeUser(QStringLiteral("petrov"), QStringLiteral("y")).message, session::kWrongNameOrPassword);
    EXPECT_EQ(s.removeUser(QStringLiteral("petrov"), QStringLiteral("x")).names, QStringList{QStringLiteral("ivanov")});
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the run's clock is a timer
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A users.ini that is not an INI file keeps everyone out: the administrator is
// told which file and what to do, a student in one sentence.
TEST_F(Session, AUsersFileThatIsNoIniIsSaid)
{
    writeCourse();
    session::Session s(course(), std::make_unique<session::FolderStore>(course()));
    EXPECT_EQ(s.courseProblemFor(Role::Administrator), QString());
    EXPECT_FALSE(s.usersUnreadable());
    writeFile(QStringLiteral("users.ini"), "PK\x03\x04 not an ini at all");
    EXPECT_TRUE(s.usersUnreadable());
    EXPECT_TRUE(s.courseProblemFor(Role::Administrator)
                    .startsWith(QStringLiteral("Файл пользователей \"%1\" не является файлом настроек (INI)")
                                    .arg(native(path(QStringLiteral("users.ini"))))))
        << s.courseProblemFor(Role::Administrator).toStdString();
    EXPECT_EQ(s.courseProblemFor(Role::Student),
              QStringLiteral("Файл пользователей курса повреждён: войти нельзя. Сообщите преподавателю."));
}

// Every part of a finished run reaches the course: a retry writes all that
// is missing, the grade first; what stays refused is kept on this computer
// and written at the next start, after the kept grades.
TEST_F(Session, AFinishedRunIsKeptWhole)
{
    QStandardPaths::setTestModeEnabled(true); // the kept files of a test home, not the user's
    QFile::remove(pendingGradesFile());
    QFile::remove(keptLinesFile());
    writeCourse(std::nullopt, "logs\\otchet.txt"); // a folder the log needs: missing for now
    QDir().mkpath(path(QStringLiteral("logs")));
    const QByteArray users = readFile(QStringLiteral("users.ini"));
    {
        // Retried once the folder is back: the grade, the log line, the answers line and the run's end, all.
        const auto s = signedIn();
        ASSERT_EQ(s->beginRun("test1"), QString());
        QDir(path(QStringLiteral("logs"))).removeRecursively();
        QFile::remove(path(QStringLiteral("users.ini")));
        QDir().mkpath(path(QStringLiteral("users.ini")));
        const Finished f = take(*s, kAllRight);
        EXPECT_FALSE(f.record.gradeProblem.isEmpty());
        EXPECT_EQ(f.record.unwritten.size(), 2) << "the run's end waits here behind its steps, not among these";
        int asked = 0;
        const QString warning = s->saveFinishedGrade(f, [&](const QString &) {
            ++asked;
            QDir().rmdir(path(QStringLiteral("users.ini")));
            writeFile(QStringLiteral("users.ini"), users);
            QDir().mkpath(path(QStringLiteral("logs")));
            return SaveChoice::Retry;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(warning, QString());
        EXPECT_EQ(storedGrade(kUser, 1), 5);
        EXPECT_EQ(readFile(QStringLiteral("logs/otchet.txt")), testLogLine(kUser, kFinishedAt, "test1", 5) + "\r\n");
        EXPECT_TRUE(readFile(QStringLiteral("logs/otchet.txt.answers")).startsWith("ivanov | "));
        EXPECT_TRUE(readFile(QStringLiteral("logs/otchet.txt.runs")).contains("ended | "));
        EXPECT_TRUE(readKeptLines(keptLinesFile()).isEmpty());
    }
    {
        // The log's folder stays away: the lines are kept, and the next start writes them.
        QFile::remove(path(QStringLiteral("logs/otchet.txt")));
        const auto s = signedIn();
        ASSERT_EQ(s->beginRun("test1"), QString());
        QDir(path(QStringLiteral("logs"))).removeRecursively();
        const Finished f = take(*s, kAllRight);
        EXPECT_TRUE(f.record.gradeProblem.isEmpty());
        const QString warning = s->saveFinishedGrade(f, [](const QString &) { return SaveChoice::Retry; });
        EXPECT_TRUE(warning.contains(native(path(QStringLiteral("logs/otchet.txt")))));
        EXPECT_TRUE(warning.contains(native(path(QStringLiteral("logs/otchet.txt.answers")))));
        EXPECT_TRUE(warning.endsWith(QStringLiteral("Строки сохранены на этом компьютере и будут дописаны при "
                                                    "следующем запуске программы.")))
            << warning.toStdString();
        // The three answers the runs record refused, the run's end after them, the log and answers lines.
        EXPECT_EQ(readKeptLines(keptLinesFile()).size(), 3 + 1 + 2);
    }
    QDir().mkpath(path(QStringLiteral("logs")));
    session::Session next(course(), std::make_unique<session::FolderStore>(course()));
    EXPECT_EQ(next.writeKeptGrades(),
              QStringLiteral("Дописаны строки журнала тестов, сохранённые на этом компьютере: 6."));
    const QByteArray runs = readFile(QStringLiteral("logs/otchet.txt.runs"));
    EXPECT_EQ(runs.count("answer | "), 3) << "no answer of the run is lost from its record";
    EXPECT_LT(runs.lastIndexOf("answer | "), runs.lastIndexOf("ended | "));
    EXPECT_EQ(readFile(QStringLiteral("logs/otchet.txt")), testLogLine(kUser, kFinishedAt, "test1", 5) + "\r\n");
    EXPECT_TRUE(readFile(QStringLiteral("logs/otchet.txt.answers")).startsWith("ivanov | "));
    EXPECT_TRUE(readKeptLines(keptLinesFile()).isEmpty());
    EXPECT_EQ(signedIn()->signInNote(), QString()) << "its end was written too: no sign-in finishes it again";
    QStandardPaths::setTestModeEnabled(false);
}

// A program that holds users.ini open and lets nobody write it (a
// spreadsheet program) keeps a finished run's grade out once it has been
// waited for: the grade is kept on this computer at once, without a question,
// the student goes on, and the program writes it in the background as soon
// as the file is free, whoever is signed in by then.
TEST_F(Session, AGradeKeptOutByAnotherProgramWaitsHereAndIsWrittenOnceItLetsGo)
{
    QStandardPaths::setTestModeEnabled(true);
    // Kept files of its own: the other tests of kept files run beside it, as programs of their own.
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(application + QStringLiteral("-held-open"));
    QFile::remove(pendingGradesFile());
    QFile::remove(keptLinesFile());
    writeCourse();
    const platform::LockTimings timings = platform::lockTimings();
    platform::LockTimings shortWait = timings;
    shortWait.heldOpenFor = std::chrono::milliseconds(200);
    shortWait.heldOpenPause = std::chrono::milliseconds(5);
    platform::setLockTimings(shortWait);
    const auto restore = qScopeGuard([&] {
        platform::setWritePlay({});
        platform::setLockTimings(timings);
        QCoreApplication::setApplicationName(application);
        QStandardPaths::setTestModeEnabled(false);
    });
    const auto s = signedIn();
    ASSERT_EQ(s->beginRun("test1"), QString());
    std::atomic<bool> held{true};
    const QFileInfo users(path(QStringLiteral("users.ini")));
    platform::setWritePlay([&](const QString &file) {
        return held && QFileInfo(file) == users ? platform::PlayedWrite::HeldDenyingWrites
                                                : platform::PlayedWrite::AsItIs;
    });
    const Finished f = take(*s, kAllRight);
    EXPECT_TRUE(f.record.gradeHeldOpen);
    const QString warning = s->saveFinishedGrade(f, [](const QString &question) {
        ADD_FAILURE() << "asked: " << question.toStdString();
        return SaveChoice::LeaveUnsaved;
    });
    EXPECT_TRUE(warning.contains(QStringLiteral("как только он освободится"))) << warning.toStdString();
    EXPECT_EQ(s->grades()[1], 5);
    EXPECT_EQ(storedGrade(kUser, 1), 1) << "registration's";
    EXPECT_EQ(readPendingGrades(pendingGradesFile()).size(), 1);
    EXPECT_EQ(readFile(QStringLiteral("otchet.txt")), testLogLine(kUser, kFinishedAt, "test1", 5) + "\r\n");
    s->signOut();
    held = false;
    EXPECT_TRUE(waitUntil([&] { return storedGrade(kUser, 1) == 5; }, 20000));
    EXPECT_TRUE(readPendingGrades(pendingGradesFile()).isEmpty());
}

// Leaving writes only what this session holds unwritten, decided against the
// file as it is then: a grade the teacher set back or a run on another
// computer changed while the student was signed in stays as it is.
TEST_F(Session, LeavingWritesBackNothingReadAtSignIn)
{
    QStandardPaths::setTestModeEnabled(true);
    const QMap<QString, QString> twoRight{{QStringLiteral("Q1"), QStringLiteral("b1")},
                                          {QStringLiteral("Q2"), QStringLiteral("c2")}}; // grade 4
    struct Case {
        int otherComputer; // test1 as a run elsewhere left it while this one was refused
        int left;          // test1 after leaving, by the best-grade policy
    };
    for (const Case c : {Case{5, 5}, Case{2, 4}}) {
        SCOPED_TRACE(c.otherComputer);
        QFile::remove(pendingGradesFile());
        writeCourse();
        writeCourseSettings(course(), {GradePolicy::Best, 0});
        access::GradeArray grades{};
        grades[1] = 1;
        grades[2] = 4;
        access::saveGrades(course(), kUser, grades);
        const QByteArray users = readFile(QStringLiteral("users.ini"));
        const auto s = signedIn();
        ASSERT_EQ(s->grades()[2], 4);

        // This session's run: the course refuses its grade, and so does this computer.
        ASSERT_EQ(s->beginRun("test1"), QString());
        QFile::remove(path(QStringLiteral("users.ini")));
        QDir().mkpath(path(QStringLiteral("users.ini")));
        QDir().mkpath(pendingGradesFile()); // a folder where the kept grades go
        const Finished f = take(*s, twoRight);
        ASSERT_EQ(f.result.grade, 4);
        ASSERT_FALSE(f.record.gradeProblem.isEmpty());
        s->saveFinishedGrade(f, [](const QString &) { return SaveChoice::LeaveUnsaved; });
        QDir(path(QStringLiteral("users.ini"))).removeRecursively();
        QDir(pendingGradesFile()).removeRecursively();
        writeFile(QStringLiteral("users.ini"), users);

        // Meanwhile the teacher sets test2 back, and another computer stores test1.
        access::saveGrade(course(), kUser, 2, 1);
        access::saveGrade(course(), kUser, 1, c.otherComputer);
        int asked = 0;
        const auto count = [&](const QString &) {
            ++asked;
            return SaveChoice::LeaveUnsaved;
        };
        s->saveOnLeaving(count);
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(storedGrade(kUser, 2), 1) << "a grade read at sign-in is not written back";
        EXPECT_EQ(storedGrade(kUser, 1), c.left);
        access::saveGrade(course(), kUser, 1, 1);
        s->saveOnLeaving(count);
        EXPECT_EQ(storedGrade(kUser, 1), 1) << "written once";
        EXPECT_TRUE(readPendingGrades(pendingGradesFile()).isEmpty());
    }
    QStandardPaths::setTestModeEnabled(false);
}

// ---- a store that grades runs itself, as the class server does

namespace {

// Two questions; each answer and the finish are noted, the grade is the store's.
class GradingStore : public session::FolderStore {
public:
    using FolderStore::FolderStore;
    QStringList calls;
    int secondsLeft = 600;

    session::RunBegun beginRun(const QByteArray &, const QByteArray &testName, const QByteArray &, const RandomSource &,
                               const SteadyClock &) override
    {
        if (testName != "test1")
            return {nullptr, QStringLiteral("Тест %1 не установлен").arg(QString::fromLatin1(testName))};
        return {std::make_unique<Run>(*this), {}};
    }
    std::optional<bool> signInAdministrator(const QByteArray &login, const QByteArray &typed) override
    {
        return login == "teacher" ? std::optional<bool>(typed == "t") : std::nullopt;
    }

private:
    class Run : public session::StoreRun {
    public:
        explicit Run(GradingStore &store) : store_(store), limit_(TimeLimit::secondsFromNow(store.secondsLeft)) {}
        ShownQuestion shown() const override
        {
            ShownQuestion q;
            q.caption = QStringLiteral("Вопрос %1 из 2").arg(answered_ + 1);
            q.answers = {QStringLiteral("A) a"), QStringLiteral("B) b"), {}, {}, {}};
            return q;
        }
        bool hasAnswerAt(int position) const override { return position == 1 || position == 2; }
        TimeLimit &limit() override { return limit_; }
        std::optional<Ending> answer(int position) override
        {
            store_.calls << QStringLiteral("answer %1").arg(position);
            return ++answered_ == 2 ? std::optional<Ending>(Ending::Answered) : std::nullopt;
        }
        Finished finish(Ending ending) override
        {
            store_.calls << QStringLiteral("finish");
            Finished f;
            f.result = {"test1", 1, 2, 4, {2}};
            f.ending = ending;
            f.storedGrade = 4;
            return f;
        }
        void drop() override { store_.calls << QStringLiteral("drop"); }

    private:
        GradingStore &store_;
        int answered_ = 0;
        TimeLimit limit_;
    };
};

} // namespace

TEST_F(Session, AStoreThatGradesTakesEachAnswerAndTheSessionKeepsItsGrade)
{
    writeCourse();
    auto owned = std::make_unique<GradingStore>(course());
    GradingStore &store = *owned;
    session::Session s(course(), std::move(owned));
    s.readAdminSettings();
    EXPECT_EQ(s.signIn(QStringLiteral("teacher"), QStringLiteral("x")), SignInResult::WrongAdminPassword);
    EXPECT_EQ(s.signIn(QStringLiteral("teacher"), QStringLiteral("t")), SignInResult::Administrator);
    s.signOut();
    ASSERT_EQ(s.signIn(QString::fromLatin1(kUser), QStringLiteral("pw")), SignInResult::Student);

    EXPECT_EQ(s.beginRun("test2"), QStringLiteral("Тест test2 не установлен")) << "the store's refusal, as it said it";
    ASSERT_EQ(s.beginRun("test1"), QString());
    EXPECT_TRUE(s.running());
    EXPECT_TRUE(s.timed());
    EXPECT_EQ(s.question().caption, QStringLiteral("Вопрос 1 из 2"));
    EXPECT_TRUE(s.hasAnswerAt(2));
    EXPECT_FALSE(s.hasAnswerAt(3));
    EXPECT_EQ(s.answer(1), std::nullopt);
    ASSERT_EQ(s.answer(2), Ending::Answered);
    const Finished f = s.finishRun(Ending::Answered);
    EXPECT_EQ(f.storedGrade, 4);
    EXPECT_EQ(s.grades()[1], 4);
    EXPECT_FALSE(s.running());
    EXPECT_EQ(store.calls,
              (QStringList{QStringLiteral("answer 1"), QStringLiteral("answer 2"), QStringLiteral("finish")}));
    EXPECT_EQ(access::readEncodedValue(kUser, "test1", data(access::kUserRegistryFile)), QByteArray("1"))
        << "the store recorded the run: the session wrote nothing of its own";
    EXPECT_FALSE(QFile::exists(data("otchet.txt")));

    // An answer after the time is not handed on.
    store.secondsLeft = 0;
    ASSERT_EQ(s.beginRun("test1"), QString());
    EXPECT_EQ(s.answer(1), Ending::TimeUp);
    EXPECT_EQ(store.calls.size(), 3);
    EXPECT_EQ(s.finishRun(Ending::TimeUp).ending, Ending::TimeUp);
}
