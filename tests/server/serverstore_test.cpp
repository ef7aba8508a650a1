// The class server behind the session's store: what a class computer's
// session does in server mode, and that nothing of it lands in the course folder.
#include "serverdb.h"

#include "platform/codec.h"
#include "platform/error.h"
#include "quiz/test.h"
#include "quiz/testfile.h"
#include "server/serverstore.h"
#include "session/session.h"
#include "support/wait.h"

#include <QDir>
#include <QFileInfo>

using namespace larendo;

namespace {

// The student the first two tests register and sign in.
const QString kName = QStringLiteral("Иванов");

// The answers' bodies that are correct in test1, question by question.
const QString kCorrect[] = {QStringLiteral("два 1"), QStringLiteral("три 2"), QStringLiteral("один 3")};

} // namespace

// Each call to session() builds a new Session on the course folder, with a ServerStore aimed at
// this test's gateway, so everything it stores goes to the server.
class StoreOnServer : public ServerDb {
protected:
    std::unique_ptr<session::Session> session()
    {
        // course() still supplies the folder; the tests below check that nothing is written into
        // it.
        return std::make_unique<session::Session>(course(), std::make_unique<server::ServerStore>(serverSetting()));
    }
};

TEST_F(StoreOnServer, AStudentsRunIsGradedAndRecordedByTheServer)
{
    const std::unique_ptr<session::Session> s = session();
    s->readAdminSettings();
    ASSERT_TRUE(s->registerUser(kName, QStringLiteral("pw")).ok);
    ASSERT_EQ(s->signIn(kName, QStringLiteral("pw")), session::SignInResult::Student);
    EXPECT_EQ(s->grades()[1], 0) << "the 1 a registration stores, without a run, reads as not taken";
    // An empty string means the run began; any other text is the refusal.
    ASSERT_EQ(s->beginRun("test1"), QString());
    EXPECT_EQ(s->question().caption, QStringLiteral("Вопрос 1 из 3"));
    std::optional<quiz::Ending> ending;
    // Each correct body is answered in turn. The ASSERT_FALSE checks that no answer ends the run
    // before the last one, which should return Answered.
    for (const QString &body : kCorrect) {
        ASSERT_FALSE(ending);
        ending = s->answer(positionOf(s->question(), body));
    }
    ASSERT_EQ(ending, quiz::Ending::Answered);
    // storedGrade is what the server keeps for the user, and record carries any problem met while
    // saving the grade or the log.
    const quiz::Finished f = s->finishRun(*ending);
    EXPECT_EQ(f.result.grade, 5);
    EXPECT_EQ(f.storedGrade, 5);
    EXPECT_TRUE(f.record.gradeProblem.isEmpty() && f.record.logProblem.isEmpty());
    EXPECT_EQ(s->grades()[1], 5) << "the grade the server keeps opens what it opens";
    EXPECT_FALSE(s->running());
    // The callback picks LeaveUnsaved, so signing out asks nothing more.
    s->saveOnLeaving([](const QString &) { return quiz::SaveChoice::LeaveUnsaved; });
    s->signOut();
    EXPECT_FALSE(QFileInfo::exists(data("users.ini"))) << "nothing of the class goes into the course folder";
    EXPECT_FALSE(QFileInfo::exists(data("data/otchet.txt")));

    // A run graded 1 and a test never taken read apart, though the course folder holds no log to tell them.
    QDir().mkpath(data("data"));
    // Новиков registers but never takes a test; he is the control for "not taken".
    ASSERT_TRUE(s->registerUser(QStringLiteral("Новиков"), QStringLiteral("pw")).ok);
    ASSERT_TRUE(s->registerUser(QStringLiteral("Сидоров"), QStringLiteral("pw")).ok);
    ASSERT_EQ(s->signIn(QStringLiteral("Сидоров"), QStringLiteral("pw")), session::SignInResult::Student);
    ASSERT_EQ(s->beginRun("test1"), QString());
    // None of these bodies is correct, so all three answers are wrong and the run is graded 1.
    const QString wrong[] = {QStringLiteral("один 1"), QStringLiteral("один 2"), QStringLiteral("два 3")};
    std::optional<quiz::Ending> end;
    for (const QString &body : wrong)
        end = s->answer(positionOf(s->question(), body));
    ASSERT_EQ(end, quiz::Ending::Answered);
    EXPECT_EQ(s->finishRun(*end).storedGrade, 1);
    // The first entry is test1's grade, shown as text.
    EXPECT_EQ(s->gradeTexts(s->user()).value(0), QStringLiteral("1"));
    s->signOut();

    // The teacher sees it through the same store.
    ASSERT_EQ(s->signIn(QStringLiteral("admin"), kAdminPassword), session::SignInResult::Administrator);
    // The administrator's login comes from the server, not from the course folder.
    EXPECT_EQ(s->adminSettings().login, "admin");
    session::Store &store = s->store();
    // The sheet covers tests 1 and 2. There is one row per registered student, three in all.
    // Иванов's row holds 5 for test1 and 0 for test2, which he never took.
    const admin::GradeSheet sheet = store.gradeSheet({1, 2}, s->testLogPath());
    ASSERT_EQ(sheet.rows.size(), 3);
    EXPECT_EQ(sheet.rows[0].name, kName);
    EXPECT_EQ(sheet.rows[0].grades, (QList<int>{5, 0}));
    // One log line for each finished run: Иванов's and Сидоров's.
    const QStringList log = store.testLogLines(s->testLogPath());
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains(kName));
    const quiz::AnswersAnalysis analysis = store.answersAnalysis(s->testLogPath());
    ASSERT_EQ(analysis.tests.size(), 1);
    // Both runs of test1 are counted in the analysis, the 5 and the 1.
    EXPECT_EQ(analysis.tests[0].runs, 2);
    // gradeTexts takes the name in the ANSI encoding. A run graded 1 reads "1", and a test never
    // taken reads "—".
    EXPECT_EQ(s->gradeTexts(platform::toAnsi(kName)).value(0), QStringLiteral("5"));
    EXPECT_EQ(s->gradeTexts(platform::toAnsi(QStringLiteral("Сидоров"))).value(0), QStringLiteral("1"));
    EXPECT_EQ(s->gradeTexts(platform::toAnsi(QStringLiteral("Новиков"))).value(0), QStringLiteral("—"));
}

TEST_F(StoreOnServer, TheTeacherManagesStudentsAndSettingsOnTheServer)
{
    const std::unique_ptr<session::Session> s = session();
    s->readAdminSettings();
    ASSERT_TRUE(s->registerUser(kName, QStringLiteral("pw")).ok);
    ASSERT_TRUE(s->registerUser(QStringLiteral("Петров"), QStringLiteral("pw")).ok);
    // A wrong password must not give the administrator.
    EXPECT_NE(s->signIn(QStringLiteral("admin"), QStringLiteral("wrong")), session::SignInResult::Administrator);
    EXPECT_EQ(messageOf([&] { s->registerUser(QStringLiteral("Admin"), QStringLiteral("pw")); }),
              access::refusalText({access::Refusal::AdministratorName}))
        << "the server knows the administrator's login the session was not told";
    ASSERT_EQ(s->signIn(QStringLiteral("admin"), kAdminPassword), session::SignInResult::Administrator);
    session::Store &store = s->store();
    // Management results tell apart a change that was done from a name that is not registered.
    EXPECT_EQ(store.resetPassword(platform::toAnsi(kName), "new", "admin"), access::Management::Done);
    EXPECT_EQ(store.removeUserAsTeacher("Никто", "admin"), access::Management::NotRegistered);
    EXPECT_EQ(store.removeUserAsTeacher(platform::toAnsi(QStringLiteral("Петров")), "admin"), access::Management::Done);
    // It returns true only when the settings change, so writing the same ones a second time
    // returns false. Runs = 1 allows one attempt per test.
    EXPECT_TRUE(store.writeCourseSettings({quiz::GradePolicy::Best, 1}));
    EXPECT_FALSE(store.writeCourseSettings({quiz::GradePolicy::Best, 1})) << "unchanged";
    // New administrator login, password (ANSI) and log path. The sign-ins below check that they
    // took effect.
    store.writeAdminSettings({"teacher", platform::toAnsi(QStringLiteral("секрет")), "data\\log.txt"});
    s->signOut();

    // Only Иванов is left, since Петров was removed above.
    EXPECT_EQ(s->userNames(), QStringList{kName});
    // After the reset the old password is refused.
    EXPECT_EQ(s->signIn(kName, QStringLiteral("pw")), session::SignInResult::Refused);
    ASSERT_EQ(s->signIn(kName, QStringLiteral("new")), session::SignInResult::Student);
    ASSERT_EQ(s->beginRun("test2"), QString());
    // The one allowed run was counted when it began, so leaving does not give it back, and the
    // next begin is refused.
    s->leaveRun(); // counted when it began
    EXPECT_TRUE(s->beginRun("test2").contains(QStringLiteral("исчерпаны")));
    // An unknown test is refused with its own text.
    EXPECT_TRUE(s->beginRun("test7").contains(QStringLiteral("не установлен")));
    s->signOut();
    EXPECT_EQ(s->signIn(QStringLiteral("teacher"), QStringLiteral("секрет")), session::SignInResult::Administrator);
    // The log path comes from the administrator settings written above.
    EXPECT_EQ(s->testLogPath(), "data\\log.txt");
}

TEST_F(StoreOnServer, ABuiltTestIsInstalledOnTheServerAndTimedByItsClock)
{
    // A built test file, as the authoring dialog leaves it beside its source.
    server::FolderContent built = initialContent();
    // A five-minute limit, so the run carries a deadline.
    quiz::TestSettings timed;
    timed.minutes = 5;
    // The built folder keeps initialContent's settings and users, but holds only test3.
    built.tests = {{"test3", threeQuestions(timed)}};
    const QString folder = QDir(course().root()).filePath(QStringLiteral("built"));
    QDir().mkpath(folder + QStringLiteral("/data"));
    // writes the folder as the set-up would, with "x" as the password it is given.
    server::writeCourseFolder(folder, built, QStringLiteral("x"));
    // The test's file inside the built folder, the one the teacher installs below.
    const QString testFile = platform::Course(folder).path(quiz::testFileOf("test3"));

    server::ServerStore teacher(serverSetting());
    // The administrator's password is passed as Latin-1 bytes.
    ASSERT_EQ(teacher.signInAdministrator("admin", kAdminPassword.toLatin1()), true);
    teacher.installTest(testFile, 3);

    server::ServerStore student(serverSetting());
    ASSERT_EQ(student.registerUser("pupil", "pw").status, access::Registration::Registered);
    ASSERT_TRUE(student.signIn("pupil", "pw"));
    session::RunBegun begun = student.beginRun("pupil", "test3", {}, quiz::systemRandom(), quiz::systemSteadyClock());
    ASSERT_TRUE(begun.run) << qPrintable(begun.refusal);
    EXPECT_TRUE(begun.run->limit().limited());
    // More than 290 of the 300 seconds are left right after the start.
    EXPECT_GT(begun.run->limit().secondsLeft(), 290);
    // The first answer neither ends the run nor times it out.
    EXPECT_EQ(begun.run->answer(positionOf(begun.run->shown(), kCorrect[0])), std::nullopt);
    // The owner moves every run's deadline one second into the past, directly in the database.
    asOwner("UPDATE larendo.runs SET deadline = now() - interval '1 second'");
    EXPECT_EQ(begun.run->answer(positionOf(begun.run->shown(), kCorrect[1])), quiz::Ending::TimeUp)
        << "the server's clock, not this computer's, ends the run";
    const quiz::Finished f = begun.run->finish(quiz::Ending::TimeUp);
    EXPECT_EQ(f.ending, quiz::Ending::TimeUp);
    // Only the answer given before the deadline counts.
    EXPECT_EQ(f.result.correct, 1);
}

TEST_F(StoreOnServer, TheClassWatchHearsAnotherComputerAtOnceAndOutlivesTheGateway)
{
    server::ServerStore teacher(serverSetting());
    ASSERT_EQ(teacher.signInAdministrator("admin", kAdminPassword.toLatin1()), true);
    // The watch reports through signals, which need the test's event loop running inside
    // waitUntil.
    const std::unique_ptr<session::ClassWatch> watch = teacher.watchClass();
    ASSERT_TRUE(watch);
    int changes = 0;
    QStringList problems;
    QObject::connect(watch.get(), &session::ClassWatch::changed, [&] { ++changes; });
    QObject::connect(watch.get(), &session::ClassWatch::problem, [&](const QString &text) { problems << text; });
    // No student is signed in yet.
    EXPECT_TRUE(watch->now().signedIn.isEmpty());
    // The first changed signal comes without any change in the class; the wait gives up after 10
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return changes == 1; }, 10000)) << "the first answer comes at once";

    server::ServerStore student(serverSetting());
    student.registerUser("pupil", "pw");
    ASSERT_TRUE(student.signIn("pupil", "pw"));
    session::RunBegun begun = student.beginRun("pupil", "test1", {}, quiz::systemRandom(), quiz::systemSteadyClock());
    ASSERT_TRUE(begun.run);
    // The wait passes only after a further change shows one open run.
    ASSERT_TRUE(waitUntil([&] { return changes > 1 && watch->now().open.size() == 1; }, 10000));
    const session::ClassNow now = watch->now();
    EXPECT_EQ(now.signedIn, QStringList{QStringLiteral("pupil")});
    // The open run is on question 1 of test1's 3.
    EXPECT_EQ(now.open[0].question, 1);
    EXPECT_EQ(now.open[0].total, 3);

    // The gateway goes away and comes back: the watch says so, then hears the class again.
    gateway().kill();
    ASSERT_TRUE(waitUntil([&] { return !problems.isEmpty(); }, 10000));
    EXPECT_TRUE(problems.last().startsWith(QStringLiteral("Сервер класса недоступен"))) << qPrintable(problems.last());
    gateway().start();
    // An empty problem text means the watch has reached the server again; reconnecting is given up
    // to 30 seconds.
    ASSERT_TRUE(waitUntil([&] { return problems.last().isEmpty(); }, 30000));
    const int before = changes;
    begun.run->answer(positionOf(begun.run->shown(), kCorrect[0]));
    // The answer moves the run to question 2, and the watch must hear it through the restarted
    // gateway.
    ASSERT_TRUE(waitUntil([&] { return changes > before && watch->now().open.value(0).question == 2; }, 10000));
}

TEST_F(StoreOnServer, AStudentSignedInIsKeptInTheClassByTheHeartbeat)
{
    server::ServerStore teacher(serverSetting());
    ASSERT_EQ(teacher.signInAdministrator("admin", kAdminPassword.toLatin1()), true);
    const std::unique_ptr<session::ClassWatch> watch = teacher.watchClass();
    server::ServerStore student(serverSetting());
    // A 50 ms heartbeat, so a beat comes well within the wait below.
    student.setHeartbeatInterval(std::chrono::milliseconds(50));
    student.registerUser("pupil", "pw");
    ASSERT_TRUE(student.signIn("pupil", "pw"));
    // Heard from too long ago: out of the class until the next beat.
    asOwner("UPDATE larendo.sessions SET last_seen = clock_timestamp() - interval '61 seconds'");
    EXPECT_TRUE(watch->now().signedIn.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return watch->now().signedIn == QStringList{QStringLiteral("pupil")}; }, 10000));
    student.signOut();
    // Signing out removes the student at once, without waiting for the heartbeat.
    EXPECT_TRUE(watch->now().signedIn.isEmpty());
}

TEST(ServerStoreConnection, AnUnreachableOrWronglyNamedServerIsSaidAndNotWaitedFor)
{
    server::GatewayLimits soon;
    // Retries stop after 500 ms, so the unreachable address fails quickly.
    soon.retrying = std::chrono::milliseconds(500);
    const QString problem = messageOf(
        [&] { server::ServerStore(QStringLiteral("https://127.0.0.1:1/#sha256=%1").arg(QString(64, u'a')), soon); });
    EXPECT_TRUE(problem.startsWith(QStringLiteral("Сервер класса недоступен: "))) << qPrintable(problem);
    // A conninfo string instead of a gateway address is refused with a message that names
    // larendo-server.
    const QString conninfo = messageOf([] { server::ServerStore(QStringLiteral("host=db dbname=class")); });
    EXPECT_TRUE(conninfo.contains(QStringLiteral("larendo-server"))) << qPrintable(conninfo);
}
