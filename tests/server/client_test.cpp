// The client API against a real server: what a class computer does.
#include "serverdb.h"

#include "platform/error.h"

#include <QRegularExpression>

using namespace larendo;
using server::PasswordCheck;

namespace {

// Signs a new student in and gives the ticket.
QString signedIn(server::ClassServer &s, const QString &name, const QString &password = QStringLiteral("pw"))
{
    // EXPECT is used rather than ASSERT because gtest's ASSERT macros can only return from void
    // functions. A failed registration or sign-in is recorded, and the ticket, possibly empty,
    // still goes back to the caller.
    EXPECT_TRUE(s.registerUser(name, password).ok());
    const server::SignIn in = s.signIn(name, password);
    EXPECT_EQ(in.outcome.status, PasswordCheck::Accepted);
    // The ticket is what later calls such as beginRun, grades and signOut take to tell which
    // student is asking.
    return in.ticket;
}

// Answers a whole run by file answer numbers given per question in the order asked.
quiz::Finished runWith(server::ClassServer &s, const server::RunStart &run, const QList<int> &positions)
{
    // Question numbers sent to answer are 1-based in the order the run shows them, while each
    // value is a position among that question's answers. For example, {2, 3} sends answer(key, 1,
    // 2) and then answer(key, 2, 3).
    for (qsizetype q = 0; q < positions.size(); ++q)
        s.answer(run.key, int(q) + 1, positions[q]);
    // finishRun follows however many answers were sent, and its result carries the grade the
    // callers check.
    return s.finishRun(run.key);
}

} // namespace

// The fixture adds nothing of its own; server(), gateway(), asOwner and kAdminPassword all come
// from ServerDb.
class Client : public ServerDb {};

TEST_F(Client, RegistrationSignInAndGradesOfANewStudent)
{
    EXPECT_TRUE(server().registerUser(QStringLiteral("Иванов"), QStringLiteral("pw")).ok());
    EXPECT_EQ(server().userNames(), QStringList{QStringLiteral("Иванов")});
    // The sign-in uses a lower-case name after a capitalised registration, so the lookup ignores
    // letter case while in.name gives back the stored spelling.
    const server::SignIn in = server().signIn(QStringLiteral("иванов"), QStringLiteral("pw"));
    ASSERT_EQ(in.outcome.status, PasswordCheck::Accepted) << "the name in any letter case";
    EXPECT_EQ(in.name, QStringLiteral("Иванов"));
    EXPECT_EQ(in.grades[1], 1) << "registration stores test1 as 1, as the folder does";
    EXPECT_EQ(in.grades[2], 0);
    EXPECT_FALSE(in.ticket.isEmpty());
    // Passwords, unlike names, are compared with case, so "PW" is refused.
    EXPECT_EQ(server().signIn(QStringLiteral("Иванов"), QStringLiteral("PW")).outcome.status, PasswordCheck::Wrong);
    // An unknown name gets the same Wrong status as a bad password, so the reply does not tell
    // which of the two failed.
    EXPECT_EQ(server().signIn(QStringLiteral("Никто"), QStringLiteral("pw")).outcome.status, PasswordCheck::Wrong);
}

TEST_F(Client, RegistrationRefusesWhatTheFolderRefuses)
{
    // This name is registered first so that the last case can meet AlreadyRegistered. The result
    // is not checked here, but the final userNames check shows the registration went in.
    server().registerUser(QStringLiteral("Петров"), QStringLiteral("pw"));
    struct Case {
        const char *name;
        const char *password;
        access::Refusal refusal;
    } const cases[] = {
        {"", "pw", access::Refusal::EmptyName},
        {" Сидоров", "pw", access::Refusal::BlankAtEdge},
        {"a[1]", "pw", access::Refusal::ForbiddenCharacter}, // would end the section header
        {"a|b", "pw", access::Refusal::ForbiddenCharacter},  // would split the log line
        {"a\tb", "pw", access::Refusal::ControlCharacter},
        {"漢字", "pw", access::Refusal::UnencodableCharacter}, // Windows-1251 cannot hold it
        {"ADMIN", "pw", access::Refusal::AdministratorName},
        {"Сидоров", "", access::Refusal::EmptyPassword},
        {"ПЕТРОВ", "x", access::Refusal::AlreadyRegistered}, // in another letter case
    };
    for (const Case &c : cases) {
        // The trace labels any failure with the case's name, so the failing row can be found among
        // the nine.
        SCOPED_TRACE(c.name);
        // Every case is refused, so none of them adds a user; the list check at the end bears this
        // out.
        EXPECT_EQ(server().registerUser(QString::fromUtf8(c.name), QString::fromUtf8(c.password)).refusal, c.refusal);
    }
    // The name is acceptable and the password holds €, which Windows-1251 can hold, so this
    // registration succeeds and adds a second user.
    const access::NewUserCheck unencodable = server().registerUser(QStringLiteral("Юй"), QStringLiteral("п€ш"));
    EXPECT_EQ(unencodable.refusal, access::Refusal::None) << "€ is in Windows-1251";
    // The emoji lies outside Windows-1251, so the refusal reports the offending character and
    // flags that it sits in the password rather than the name.
    const access::NewUserCheck inPassword = server().registerUser(QStringLiteral("Ли"), QStringLiteral("a😀"));
    EXPECT_EQ(inPassword.refusal, access::Refusal::UnencodableCharacter);
    EXPECT_TRUE(inPassword.inPassword);
    EXPECT_EQ(inPassword.character, QStringLiteral("😀"));
    // Only the two accepted registrations are listed, in this order.
    EXPECT_EQ(server().userNames(), (QStringList{QStringLiteral("Петров"), QStringLiteral("Юй")}));
}

TEST_F(Client, NamesAndPasswordsWithQuotesAndBackslashesAreStoredAsTyped)
{
    // Each pair mixes quotes, semicolons, SQL keywords, backslashes and dollar or percent
    // sequences, to check they pass through registration, sign-in, a run and the test log
    // unchanged.
    const QString cases[][2] = {
        {QStringLiteral("O'Brien"), QStringLiteral("it's")},
        {QStringLiteral("Ann\"; DROP TABLE larendo.users; --"), QStringLiteral("'; SELECT 1; --")},
        {QStringLiteral("C:\\Users\\x"), QStringLiteral("\\\\back\\slash\\")},
        {QStringLiteral("$1 $$ %s"), QStringLiteral("%L $$")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0].toStdString());
        // ASSERT here stops the whole test at the first pair that fails to register, since the
        // sign-in and run after it need that user.
        ASSERT_TRUE(server().registerUser(c[0], c[1]).ok());
        const server::SignIn in = server().signIn(c[0], c[1]);
        EXPECT_EQ(in.outcome.status, PasswordCheck::Accepted);
        EXPECT_EQ(in.name, c[0]);
        const QString ticket = in.ticket;
        // Answering positions 2 then 3 on test2 is a full-marks run, which gives grade 5 on every
        // pass.
        const quiz::Finished f = runWith(server(), server().beginRun(ticket, "test2"), {2, 3});
        EXPECT_EQ(f.result.grade, 5);
    }
    EXPECT_EQ(server().userNames().size(), 4);
    // The names come back in registration order, so the SQL-looking name is second exactly as
    // typed.
    EXPECT_EQ(server().userNames()[1], cases[1][0]);
    // testLogLines takes the administrator password and gives one line per finished run, so four
    // runs give four lines.
    const QStringList log = server().testLogLines(kAdminPassword);
    ASSERT_EQ(log.size(), 4);
    // A log line starts with the student's name followed by " | ", so the backslash name must
    // appear there character for character.
    EXPECT_TRUE(log[2].startsWith(cases[2][0] + QStringLiteral(" | "))) << log[2].toStdString();
}

TEST_F(Client, ARunIsGradedOnTheServerAndLeavesItsLines)
{
    const QString ticket = signedIn(server(), QStringLiteral("Иванов"));
    const server::RunStart run = server().beginRun(ticket, "test1");
    // test1 has three questions, and their captions count out of 3.
    ASSERT_EQ(run.questions.size(), 3);
    EXPECT_EQ(run.questions[0].caption, QStringLiteral("Вопрос 1 из 3"));
    EXPECT_EQ(run.questions[0].text, QStringLiteral("1. Вопрос 1")) << "in file order the number stays";
    EXPECT_EQ(run.questions[0].answers[1], QStringLiteral("B) два 1"));
    // The answers array has room for a fourth answer, which stays empty when the question has only
    // three.
    EXPECT_TRUE(run.questions[0].answers[3].isEmpty());
    // secondsLeft tests false when the test has no time limit, unlike the 300 seen for a
    // five-minute test below.
    EXPECT_FALSE(run.secondsLeft);
    // answer reports finished only once the last question is answered, which here is the third.
    EXPECT_FALSE(server().answer(run.key, 1, 2).finished); // right
    EXPECT_FALSE(server().answer(run.key, 2, 1).finished); // wrong
    EXPECT_TRUE(server().answer(run.key, 3, 1).finished);  // right
    const quiz::Finished f = server().finishRun(run.key);
    EXPECT_EQ(f.result.testName, QByteArray("test1"));
    EXPECT_EQ(f.result.correct, 2);
    EXPECT_EQ(f.result.total, 3);
    // Two right of three gives 4. Elsewhere three of three gives 5 and one of three gives 2.
    EXPECT_EQ(f.result.grade, 4);
    EXPECT_TRUE(f.result.wrongQuestions.isEmpty()) << "a test without a review does not tell which were wrong";
    EXPECT_FALSE(f.message().contains(QStringLiteral("Ошибок нет"))) << f.message().toStdString();
    EXPECT_EQ(f.ending, quiz::Ending::Answered);
    // storedGrade is what the course keeps after applying its grade policy; on a first run it
    // equals the run's own grade.
    EXPECT_EQ(f.storedGrade, 4);
    EXPECT_TRUE(f.review.isEmpty()) << "the test shows no review";
    // grades is indexed by test number, so test1 sits at [1], where this run's 4 replaces the 1
    // left by registration.
    EXPECT_EQ(server().grades(ticket)[1], 4);
    // runs[1] counts the runs of test1 begun so far.
    EXPECT_EQ(server().signIn(QStringLiteral("Иванов"), QStringLiteral("pw")).runs[1], 1);

    const QStringList log = server().testLogLines(kAdminPassword);
    ASSERT_EQ(log.size(), 1);
    // The log line is name, time, date, test and grade joined by " | ". The pattern checks only
    // the shape, since the time and date vary.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^Иванов \\| \\d\\d:\\d\\d:\\d\\d \\| \\d\\d\\.\\d\\d\\.\\d{4} \\| test1 \\| 4$"))
                    .match(log[0])
                    .hasMatch())
        << log[0].toStdString();
    const QStringList answers = server().answersLines(kAdminPassword);
    ASSERT_EQ(answers.size(), 1);
    // An answers line ends with the test, the question numbers in the order asked, and then the
    // positions chosen (2 1 1, as sent above).
    EXPECT_TRUE(answers[0].endsWith(QStringLiteral(" | test1 | 1 2 3 | 2 1 1"))) << answers[0].toStdString();
}

TEST_F(Client, TheReviewNamesTheCorrectAnswerOnlyWhenTheTestSaysSo)
{
    quiz::TestSettings settings;
    // The same scenario runs under both review kinds, each with a new student whose name carries
    // the enum's value.
    for (const quiz::Review review : {quiz::Review::Wrong, quiz::Review::WrongWithCorrect}) {
        settings.review = review;
        // installTest puts test3 in place with three questions built by the fixture's
        // threeQuestions under the given settings.
        server().installTest(kAdminPassword, "test3", threeQuestions(settings));
        const QString ticket = signedIn(server(), QStringLiteral("Ученик %1").arg(int(review)));
        const server::RunStart run = server().beginRun(ticket, "test3");
        server().answer(run.key, 1, 1);                       // wrong
        const quiz::Finished f = server().finishRun(run.key); // the rest left unanswered
        // A run finished with questions still unanswered ends as Left rather than Answered.
        EXPECT_EQ(f.ending, quiz::Ending::Left);
        // The review covers all three questions, the unanswered ones included, each with a
        // heading, its text and what was chosen.
        ASSERT_EQ(f.review.size(), 3);
        EXPECT_EQ(f.review[0].heading, QStringLiteral("Вопрос 1"));
        EXPECT_EQ(f.review[0].question, QStringLiteral("1. Вопрос 1"));
        EXPECT_EQ(f.review[0].chosen, QStringLiteral("Ваш ответ: один 1"));
        EXPECT_EQ(f.review[1].chosen, QStringLiteral("Ответ не дан."));
        // Only WrongWithCorrect fills in the correct answer; Wrong leaves that field an empty
        // string.
        EXPECT_EQ(f.review[0].correct,
                  review == quiz::Review::WrongWithCorrect ? QStringLiteral("Правильный ответ: два 1") : QString());
    }
}

TEST_F(Client, ShuffledAndDrawnRunsAreGradedByTheFileNumbers)
{
    quiz::TestSettings settings;
    settings.shuffleQuestions = true;
    settings.shuffleAnswers = true;
    // With draw = 2, each run picks two of the three questions, so captions count out of 2.
    settings.draw = 2;
    server().installTest(kAdminPassword, "test4", threeQuestions(settings));
    const QString ticket = signedIn(server(), QStringLiteral("Иванов"));
    // Five attempts meet several shuffles and draws, and each must still grade as full marks.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const server::RunStart run = server().beginRun(ticket, "test4");
        ASSERT_EQ(run.questions.size(), 2);
        EXPECT_EQ(run.questions[1].caption, QStringLiteral("Вопрос 2 из 2"));
        for (qsizetype k = 0; k < run.questions.size(); ++k) {
            const quiz::ShownQuestion &q = run.questions[k];
            // Once questions are shuffled or drawn, the text loses its leading file number, so no
            // text starts with the digits 1 to 3.
            EXPECT_FALSE(q.text.startsWith(u'1') || q.text.startsWith(u'2') || q.text.startsWith(u'3'))
                << "a drawn order drops the number";
            // The letters stay A), B), C) by shown position even though the answers behind them
            // are shuffled.
            EXPECT_TRUE(q.answers[0].startsWith(QStringLiteral("A) "))
                        && q.answers[2].startsWith(QStringLiteral("C) ")));
            EXPECT_TRUE(q.answers[3].isEmpty()) << "only the answers the question has";
            // The correct one by its text, wherever it stands.
            const QString number = q.text.right(1);
            const QString correct = number == u'1'   ? QStringLiteral("два")
                                    : number == u'2' ? QStringLiteral("три")
                                                     : QStringLiteral("один");
            // positionOf gives the shown position of that text, so the server must map shown
            // positions back to file numbers for every run to score 5.
            server().answer(run.key, int(k) + 1, positionOf(q, correct));
        }
        EXPECT_EQ(server().finishRun(run.key).result.grade, 5);
    }
}

TEST_F(Client, TheServerClockKeepsTheTimeLimit)
{
    quiz::TestSettings settings;
    // Five minutes gives 300 seconds at the start, and the server's clock then reports a little
    // less.
    settings.minutes = 5;
    settings.review = quiz::Review::Wrong;
    server().installTest(kAdminPassword, "test5", threeQuestions(settings));
    const QString ticket = signedIn(server(), QStringLiteral("Иванов"));
    const server::RunStart run = server().beginRun(ticket, "test5");
    EXPECT_EQ(run.secondsLeft, 300);
    // value_or(0) makes an empty reading fail the check against 290.
    EXPECT_GT(server().secondsLeft(run.key).value_or(0), 290);
    server().answer(run.key, 1, 2);
    // The deadline is moved into the past directly in the database as the owner, instead of
    // waiting five minutes.
    asOwner("UPDATE larendo.runs SET deadline = now() - interval '1 second'");
    // Past the deadline the reading is 0, not a negative number.
    EXPECT_EQ(server().secondsLeft(run.key), 0);
    // An answer after the deadline is flagged as late and ends the run, so only question 1's
    // answer counts.
    const server::Answered late = server().answer(run.key, 2, 3);
    EXPECT_TRUE(late.timeUp);
    EXPECT_TRUE(late.finished);
    const quiz::Finished f = server().finishRun(run.key);
    EXPECT_EQ(f.ending, quiz::Ending::TimeUp);
    EXPECT_EQ(f.result.correct, 1) << "the late answer was not taken";
    // Question 2's late answer and the never-answered question 3 both count among the wrong
    // questions.
    EXPECT_EQ(f.result.wrongQuestions, (QList<int>{2, 3}));
}

TEST_F(Client, ARunIsCountedWhenItBeginsAndAnAbandonedOneIsGradedAtTheNext)
{
    // The Last policy applies, with at most two runs of a test per student.
    server().setCourseSettings(kAdminPassword, {quiz::GradePolicy::Last, 2});
    const QString ticket = signedIn(server(), QStringLiteral("Иванов"));
    const server::RunStart first = server().beginRun(ticket, "test1");
    server().answer(first.key, 1, 2);
    // The program is killed here; the next run closes the first.
    const server::RunStart second = server().beginRun(ticket, "test1");
    // One right of three gives 2, which Last stores.
    EXPECT_EQ(server().grades(ticket)[1], 2) << "one of three: the abandoned run's grade";
    // The closed run refuses any further answer with this message.
    EXPECT_EQ(messageOf([&] { server().answer(first.key, 2, 3); }), QStringLiteral("Это тестирование уже завершено"));
    // The abandoned run was logged when the second run closed it, so the log already holds one
    // line.
    EXPECT_EQ(server().testLogLines(kAdminPassword).size(), 1);
    // The full key 2 3 1 gives 5.
    EXPECT_EQ(runWith(server(), second, {2, 3, 1}).result.grade, 5);
    // Both begun runs count, the abandoned one included, so a third is refused with the allowed
    // and used counts.
    EXPECT_EQ(messageOf([&] { server().beginRun(ticket, "test1"); }),
              QStringLiteral("Попытки пройти этот тест исчерпаны: разрешено 2, сделано 2. Обратитесь к преподавателю"));
    // A test that was never installed is refused with some message.
    EXPECT_FALSE(messageOf([&] { server().beginRun(ticket, "test9"); }).isEmpty()) << "not installed";
}

TEST_F(Client, TheGradeKeptFollowsTheCoursePolicy)
{
    const QString ticket = signedIn(server(), QStringLiteral("Иванов"));
    struct Step {
        quiz::GradePolicy policy;
        QList<int> answers;
        // grade is the run's own grade, and stored is what the course keeps afterwards.
        int grade, stored;
    } const steps[] = {
        {quiz::GradePolicy::Last, {2, 3}, 5, 5},
        {quiz::GradePolicy::Best, {1, 1}, 1, 5},
        {quiz::GradePolicy::Last, {2, 1}, 3, 3},
    };
    // Under Last a 5 is stored, then Best keeps that 5 over a 1, then Last replaces it with a 3.
    for (const Step &s : steps) {
        // An attempt limit of 0 lets all three runs of test2 begin.
        server().setCourseSettings(kAdminPassword, {s.policy, 0});
        EXPECT_EQ(server().courseSettings().grades, s.policy);
        const quiz::Finished f = runWith(server(), server().beginRun(ticket, "test2"), s.answers);
        EXPECT_EQ(f.result.grade, s.grade);
        EXPECT_EQ(f.storedGrade, s.stored);
        EXPECT_EQ(server().grades(ticket)[2], s.stored);
    }
}

TEST_F(Client, RepeatedWrongPasswordsForANameAreSlowedDown)
{
    server().registerUser(QStringLiteral("Иванов"), QStringLiteral("pw"));
    server().registerUser(QStringLiteral("Петров"), QStringLiteral("pw"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(server().signIn(QStringLiteral("Иванов"), QStringLiteral("x")).outcome.status, PasswordCheck::Wrong);
    // The name in capitals still counts as the same name for the slowdown.
    const server::SignIn waiting = server().signIn(QStringLiteral("ИВАНОВ"), QStringLiteral("pw"));
    EXPECT_EQ(waiting.outcome.status, PasswordCheck::Wait) << "even the right password waits";
    // waitSeconds tells how long to wait, here at least one second.
    EXPECT_GE(waiting.outcome.waitSeconds, 1);
    EXPECT_TRUE(waiting.ticket.isEmpty());
    // removeUser checks the password too and waits in the same way.
    EXPECT_EQ(server().removeUser(QStringLiteral("Иванов"), QStringLiteral("pw")).status, PasswordCheck::Wait);
    // The slowdown is kept per name, so another student signs in at once.
    EXPECT_EQ(server().signIn(QStringLiteral("Петров"), QStringLiteral("pw")).outcome.status, PasswordCheck::Accepted)
        << "another name does not wait";
    // The wait is cleared directly in the attempts table, instead of sleeping.
    asOwner("UPDATE larendo.attempts SET not_before = now()");
    EXPECT_EQ(server().signIn(QStringLiteral("Иванов"), QStringLiteral("pw")).outcome.status, PasswordCheck::Accepted);
    EXPECT_EQ(server().removeUser(QStringLiteral("Иванов"), QStringLiteral("pw")).status, PasswordCheck::Accepted);
    EXPECT_EQ(server().userNames(), QStringList{QStringLiteral("Петров")});
}

TEST_F(Client, TheAdministratorManagesStudentsBySheetAndSettings)
{
    const QString ivanov = signedIn(server(), QStringLiteral("Иванов"));
    signedIn(server(), QStringLiteral("Петров"));
    // Only the first student runs test2, with full marks; the second has no run.
    runWith(server(), server().beginRun(ivanov, "test2"), {2, 3});

    // adminSignIn checks login and password together, and a wrong value in either gives Wrong.
    EXPECT_EQ(server().adminSignIn(QStringLiteral("admin"), kAdminPassword).status, PasswordCheck::Accepted);
    EXPECT_EQ(server().adminSignIn(QStringLiteral("admin"), QStringLiteral("x")).status, PasswordCheck::Wrong);
    EXPECT_EQ(server().adminSignIn(QStringLiteral("other"), kAdminPassword).status, PasswordCheck::Wrong);

    // gradeSheet for tests 1 and 2 gives one row per student, with columns in the order asked.
    const admin::GradeSheet sheet = server().gradeSheet(kAdminPassword, {1, 2});
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(sheet.rows[0].name, QStringLiteral("Иванов"));
    EXPECT_EQ(sheet.rows[0].grades, (QList<int>{admin::kNotTaken, 5})) << "test1's 1 of registration is no grade";
    // The mean leaves out students who have not taken the test, so the one 5 gives 5.0.
    EXPECT_EQ(sheet.means[1], 5.0);
    // A column with no grades at all has no mean.
    EXPECT_FALSE(sheet.means[0]);

    // The name matches in any letter case here too.
    EXPECT_EQ(server().resetPassword(kAdminPassword, QStringLiteral("иванов"), QStringLiteral("new")),
              access::Management::Done);
    EXPECT_EQ(server().signIn(QStringLiteral("Иванов"), QStringLiteral("new")).grades[2], 5) << "grades stay";
    EXPECT_EQ(server().resetPassword(kAdminPassword, QStringLiteral("Никто"), QStringLiteral("new")),
              access::Management::NotRegistered);
    EXPECT_EQ(server().resetPassword(kAdminPassword, QStringLiteral("Петров"), QString()),
              access::Management::EmptyPassword);
    // The administrator login, in any letter case, cannot be removed as a student.
    EXPECT_EQ(server().removeAsTeacher(kAdminPassword, QStringLiteral("ADMIN")), access::Management::AdminLogin);
    EXPECT_EQ(server().removeAsTeacher(kAdminPassword, QStringLiteral("Петров")), access::Management::Done);
    EXPECT_EQ(server().userNames(), QStringList{QStringLiteral("Иванов")});

    const server::AdminAccount account = server().adminSettings(kAdminPassword);
    EXPECT_EQ(account.login, QStringLiteral("admin"));
    EXPECT_EQ(account.testLogPath, QStringLiteral("data\\otchet.txt"));
    // This changes the login and log path and sets a new password. From here kAdminPassword no
    // longer works, so the later calls pass "s3cret".
    server().setAdminSettings(kAdminPassword, {QStringLiteral("teacher"), QStringLiteral("log.txt")},
                              QStringLiteral("s3cret"));
    EXPECT_EQ(server().adminSignIn(QStringLiteral("teacher"), QStringLiteral("s3cret")).status,
              PasswordCheck::Accepted);
    EXPECT_EQ(server().adminSettings(QStringLiteral("s3cret")).testLogPath, QStringLiteral("log.txt"));
    // testKey gives the right answer's position for each question of test1 in file order.
    EXPECT_EQ(server().testKey(QStringLiteral("s3cret"), "test1"), (QList<int>{2, 3, 1}));
    EXPECT_FALSE(messageOf([&] {
                     // The new login matches a registered student in another letter case, and that
                     // is refused.
                     server().setAdminSettings(QStringLiteral("s3cret"), {QStringLiteral("иванов"), {}}, {});
                 }).isEmpty())
        << "a student's name cannot become the login";
}

TEST_F(Client, TheClassNowShowsWhoIsWhere)
{
    const QString ivanov = signedIn(server(), QStringLiteral("Иванов"));
    const QString petrov = signedIn(server(), QStringLiteral("Петров"));
    // The first student answers one question, which leaves the run open at question 2 of 3.
    const server::RunStart run = server().beginRun(ivanov, "test1");
    server().answer(run.key, 1, 2);
    runWith(server(), server().beginRun(petrov, "test2"), {2, 3});
    // signOut ends the second ticket, so classNow lists only the first student as signed in while
    // the finished run still shows.
    server().signOut(petrov);
    const server::ClassNow now = server().classNow(kAdminPassword);
    EXPECT_EQ(now.signedIn, QStringList{QStringLiteral("Иванов")});
    ASSERT_EQ(now.open.size(), 1);
    EXPECT_EQ(now.open[0].question, 2);
    EXPECT_EQ(now.open[0].total, 3);
    ASSERT_EQ(now.finished.size(), 1);
    EXPECT_EQ(now.finished[0].grade, 5);
    // The ended ticket is refused with this message on any later call.
    EXPECT_EQ(messageOf([&] { server().grades(petrov); }),
              QStringLiteral("Вход на сервер класса устарел: войдите снова"));
}

TEST_F(Client, AnUnreachableServerIsNamedInRussianOnceItsTimeToRetryIsOut)
{
    server::GatewayLimits soon;
    // A 500 ms retry window makes the failure arrive quickly.
    soon.retrying = std::chrono::milliseconds(500);
    // The gateway's own address, with the gateway gone.
    server::ClassServer unreachable(serverSetting(), soon);
    // The gateway is killed after the client is built, so the call meets a dead address and keeps
    // retrying until the window runs out.
    gateway().kill();
    const QString message = messageOf([&] { unreachable.userNames(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Сервер класса недоступен: "))) << message.toStdString();
    // At least one retry happened before the client gave up.
    EXPECT_GE(unreachable.gateway().retries(), 1);
}

TEST_F(Client, ClosedRegistrationLeavesTheClassListWhoseRefusalsAreSaidAsARegistrationsAre)
{
    EXPECT_TRUE(server().registrationOpen());
    server().setRegistration(kAdminPassword, false);
    EXPECT_FALSE(server().registrationOpen());
    // A direct registration is refused while registration is closed, but importClass below still
    // registers.
    EXPECT_EQ(server().registerUser(QStringLiteral("Иванов"), QStringLiteral("pw")).refusal,
              access::Refusal::RegistrationClosed);
    using access::Refusal;
    const struct {
        QString name, password;
        Refusal refusal;
    } rows[] = {
        {QStringLiteral("Сера"), QStringLiteral("pw1"), Refusal::None},
        {QStringLiteral("Cepa"), QStringLiteral("x"), Refusal::AlreadyRegistered},   // Latin letters that look alike
        {QStringLiteral("Ivan\u043Ev"), QStringLiteral("x"), Refusal::MixedScripts}, // a Cyrillic о
        {QStringLiteral("Кузнецов"), QString(access::kMaxServerPasswordLength + 1, u'п'), Refusal::PasswordTooLong},
        {QStringLiteral("Сидоров"), QStringLiteral("pw3"), Refusal::None},
    };
    // Each row gets its 1-based place in the list together with its name and password.
    QList<admin::ClassListRow> list;
    for (const auto &r : rows)
        list.append({int(list.size()) + 1, r.name, r.password});
    // importClass gives one result per row, in order, and refusals are reported for their rows
    // rather than raised.
    const QList<admin::ImportedStudent> results = server().importClass(kAdminPassword, list);
    ASSERT_EQ(results.size(), list.size());
    for (qsizetype i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(rows[i].name.toStdString());
        EXPECT_EQ(results[i].name, rows[i].name);
        EXPECT_EQ(results[i].check.refusal, rows[i].refusal);
        // refusalText is empty exactly when the row was accepted.
        EXPECT_EQ(access::refusalText(results[i].check).isEmpty(), rows[i].refusal == Refusal::None);
    }
    // A student imported while registration was closed can sign in normally.
    EXPECT_EQ(server().signIn(QStringLiteral("Сидоров"), QStringLiteral("pw3")).outcome.status,
              PasswordCheck::Accepted);
    server().setRegistration(kAdminPassword, true);
    // Reopening registration lets registerUser succeed again.
    EXPECT_TRUE(server().registerUser(QStringLiteral("Петров"), QStringLiteral("pw")).ok());
}
