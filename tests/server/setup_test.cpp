// --server-init and --server-export on an original-style course folder.
#include "serverdb.h"

#include "server/servercommands.h"
#include "server/setup.h"

#include "access/cipher.h"
#include "access/userlist.h"
#include "access/userregistry.h"
#include "platform/codec.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <algorithm>

using namespace larendo;

// Runs the set-up commands on a database left empty. A role made for each test owns that database
// and is no superuser. TearDown drops the role and clears the environment variables the tests set.
class Setup : public ServerDb {
protected:
    // This is set here and not in SetUp, because ServerDb::SetUp reads it to leave the database
    // empty.
    Setup() { initialised_ = false; }

    // The technician's role as a server sets it up: it owns the database and is no superuser.
    void SetUp() override
    {
        ServerDb::SetUp();
        // Takes all the text after "dbname=", so the database name must come last in the owner's
        // conninfo.
        const QString database = ownerInfo().section(QStringLiteral("dbname="), 1);
        // The role is named after this test's database, so tests never share a role.
        tech_ = database + QStringLiteral("_tech");
        // The same conninfo aimed at the postgres database, since the test's own database is gone
        // by the time the role is dropped.
        postgresInfo_ =
            QString(ownerInfo()).replace(QStringLiteral("dbname=") + database, QStringLiteral("dbname=postgres"));
        // Names the test drew: no user text in them.
        asOwner(QStringLiteral("CREATE ROLE %1 LOGIN").arg(tech_).toUtf8().constData());
        // The technician role now owns the database and runs --server-init as that owner.
        asOwner(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(database, tech_).toUtf8().constData());
        // The administrator's password the server gets at init; none of the folder's passwords is
        // used.
        qputenv("LARENDO_ADMIN_PASSWORD", "new admin");
    }
    void TearDown() override
    {
        ServerDb::TearDown(); // drops the database the role owns
        server::Connection postgres(postgresInfo_);
        // A role that owns a database cannot be dropped, so this comes after ServerDb::TearDown.
        // IF EXISTS covers a SetUp that failed before the role was made.
        postgres.runScript(QStringLiteral("DROP ROLE IF EXISTS %1").arg(tech_).toUtf8());
        // Both variables are cleared so the next test starts without them.
        qunsetenv("LARENDO_ADMIN_PASSWORD");
        qunsetenv("LARENDO_TIME_ZONE");
    }
    QString techInfo() const
    {
        // The same conninfo, but signed in as the technician role.
        return QString(ownerInfo()).replace(QStringLiteral("user=larendo_owner"), QStringLiteral("user=") + tech_);
    }

    // A course folder as the original program leaves it: three students with
    // grades and runs, the course's first test, the log and answers files.
    QString originalFolder()
    {
        const QString folder = path(QStringLiteral("original"));
        QDir().mkpath(folder + QStringLiteral("/data/info"));
        QDir().mkpath(folder + QStringLiteral("/data/tests"));
        QFile::copy(QStringLiteral(LARENDO_SOURCE_DIR "/course/data/tests/test1.ini"),
                    folder + QStringLiteral("/data/tests/test1.ini"));
        // Fields are separated by "|": administrator login, password and log path.
        writeFile(QStringLiteral("original/data/info/tumb.db"), "admin|12345|data\\otchet.txt\r\n");
        writeFile(QStringLiteral("original/data/info/course.ini"), "[course]\r\ngrades=best\r\nruns=3\r\n");
        // The second log line's name holds a quote, a semicolon and a backslash, to check that
        // names reach the database unchanged.
        writeFile(
            QStringLiteral("original/data/otchet.txt"),
            ansi("Иванов | 10:00:00 | 01.09.2024 | test1 | 1\r\nO'Brien; \\x | 10:05:00 | 01.09.2024 | test2 | 5\r\n"));
        writeFile(QStringLiteral("original/data/otchet.txt.answers"),
                  ansi("Иванов | 01.09.2024 10:00:00 | test1 | 1 2 | 3 0\r\n"));
        const larendo::platform::Course course(folder);
        access::registerUser(course, ansi("Иванов"), ansi("пароль"));
        access::registerUser(course, ansi("Петров"), "pw");
        // A password of quote, semicolon and dash characters has to sign in on the server as
        // written.
        access::registerUser(course, "O'Brien; \\x", "'\"; --");
        // Иванов gets test1 graded 1 and O'Brien test2 graded 5, each with one run.
        access::saveRun(course, ansi("Иванов"), 1, [](int) { return 1; });
        access::saveRun(course, "O'Brien; \\x", 2, [](int) { return 5; });
        return folder;
    }

    // A folder with what an export used to lose: a grade «260» and a run
    // count «abc» in users.ini (spelt USERS.INI), a list with LF and lone CR
    // ends and none after its last line, tumb.db of two lines, a test file
    // spelt Test1.INI with a question past its vsego, a log without a final
    // line break, an answers file with LF.
    QString faultyFolder()
    {
        const QString folder = path(QStringLiteral("faulty"));
        QDir().mkpath(folder + QStringLiteral("/data/info"));
        QDir().mkpath(folder + QStringLiteral("/data/tests"));
        // The extra question is encoded as the test files encode text.
        const QByteArray extra = access::encode(ansi("Лишний вопрос"));
        QFile test1(QStringLiteral(LARENDO_SOURCE_DIR "/course/data/tests/test1.ini"));
        EXPECT_TRUE(test1.open(QIODevice::ReadOnly));
        // Section [13] is appended after test1's own sections, as a question past its vsego.
        writeFile(QStringLiteral("faulty/data/tests/Test1.INI"), test1.readAll() + "[13]\r\nq=" + extra + "\r\n");
        QFile::copy(QStringLiteral(LARENDO_SOURCE_DIR "/course/data/tests/test2.ini"),
                    folder + QStringLiteral("/data/tests/TEST2.ini"));
        writeFile(QStringLiteral("faulty/data/info/tumb.db"),
                  ansi("admin|12345|data\\otchet.txt\r\n; вторая строка\r\n"));
        writeFile(QStringLiteral("faulty/data/info/course.ini"), "[course]\r\ngrades=best\r\nruns=3\r\n");
        writeFile(QStringLiteral("faulty/data/otchet.txt"), ansi("Иванов | 10:00:00 | 01.09.2024 | test1 | 1\r\n"
                                                                 "Петров | 10:05:00 | 01.09.2024 | test2 | 0"));
        writeFile(QStringLiteral("faulty/data/otchet.txt.answers"),
                  ansi("Иванов | 01.09.2024 10:00:00 | test1 | 1 2 | 3 0\n"));
        const larendo::platform::Course course(folder);
        access::registerUser(course, ansi("Иванов"), ansi("пароль"));
        access::registerUser(course, ansi("Петров"), "pw");
        access::registerUser(course, "O'Brien; \\x", "'\"; --");
        const QString registry = course.path(QByteArray(access::kUserRegistryFile));
        // Values the folder program wrote but the server cannot take: a grade of 260 and a run
        // count of "abc".
        access::writeEncodedValue(ansi("Иванов"), "test2", "260", registry);
        access::writeEncodedValue(ansi("Петров"), "runs3", "abc", registry);
        // The registry is renamed to upper case, so export must keep a name spelt differently.
        QFile::rename(registry, folder + QStringLiteral("/USERS.INI"));
        // The first line ends in LF, the second in a lone CR, and the last has no ending.
        writeFile(QStringLiteral("faulty/users"), ansi("Иванов\nO'Brien; \\x\rПетров"));
        return folder;
    }

    static int command(const QString &which, const QString &conninfo, const QString &folder)
    {
        // runServerCommand gives no value when the arguments name no server command. -1 keeps that
        // case apart from any exit code.
        return server::runServerCommand({which, conninfo, folder}).value_or(-1);
    }

    // The command's exit code, and what it printed.
    static std::pair<int, QString> reported(const QString &which, const QString &conninfo, const QString &folder)
    {
        // Output is captured so the tests can search the report the command prints.
        testing::internal::CaptureStdout();
        const int code = command(which, conninfo, folder);
        return {code, QString::fromUtf8(testing::internal::GetCapturedStdout())};
    }

    static QStringList filesIn(const QString &folder)
    {
        QStringList names = QDir(folder).entryList(QDir::Files);
        // Sorted, so two folders compare equal whatever order the directory lists them in.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    QString tech_, postgresInfo_;
};

TEST_F(Setup, InitImportsTheFolderOnceAndExportGivesItsFilesBack)
{
    const QString original = originalFolder();
    // The zone init should store, checked below after a second init.
    qputenv("LARENDO_TIME_ZONE", "Asia/Kamchatka");
    // Exit code 0 means the folder was imported.
    ASSERT_EQ(command(QStringLiteral("--server-init"), techInfo(), original), 0);
    const server::FolderContent before = server::readCourseFolder(original);
    ASSERT_EQ(before.users.size(), 3);
    ASSERT_EQ(before.tests.size(), 1);

    // The class signs in with the passwords it had.
    const server::SignIn ivanov = server().signIn(QStringLiteral("Иванов"), QStringLiteral("пароль"));
    ASSERT_EQ(ivanov.outcome.status, server::PasswordCheck::Accepted);
    // runs[1] is test1's run count, 1 from saveRun.
    EXPECT_EQ(ivanov.runs[1], 1);
    EXPECT_EQ(server().signIn(QStringLiteral("O'Brien; \\x"), QStringLiteral("'\"; --")).grades[2], 5);
    EXPECT_EQ(server().courseSettings(), (quiz::CourseSettings{quiz::GradePolicy::Best, 3}));
    EXPECT_EQ(server().adminSignIn(QStringLiteral("admin"), QStringLiteral("12345")).status,
              server::PasswordCheck::Wrong)
        << "the folder's password stays in the folder";
    // The sheet is read with the server's new administrator password, covering test1 only.
    const admin::GradeSheet sheet = server().gradeSheet(QStringLiteral("new admin"), {1});
    EXPECT_EQ(sheet.rows[0].grades, QList<int>{1}) << "Иванов's 1 has its log line";
    EXPECT_EQ(sheet.rows[1].grades, QList<int>{admin::kNotTaken}) << "Петров never took test1";

    // A second init changes nothing.
    server::Connection owner(techInfo());
    // Run again on the same content with another password, init reports no change.
    EXPECT_FALSE(server::initialise(owner, before, {QStringLiteral("other"), {}}).changed);
    EXPECT_EQ(command(QStringLiteral("--server-init"), techInfo(), original), 0);
    // After the second init the stored zone is still the first one.
    EXPECT_EQ(owner.query("SELECT value FROM larendo.settings WHERE key = 'time_zone'").text(0),
              QStringLiteral("Asia/Kamchatka"));
    EXPECT_EQ(server().userNames().size(), 3);

    // A run on the server and a password the teacher set, then everything back to a new folder.
    const server::RunStart run = server().beginRun(ivanov.ticket, "test1");
    // This run is the one the export should add to Иванов's test1 count and to the log.
    server().finishRun(run.key);
    // Петров is users[1]. His password is reset on the server, which the loop below checks.
    server().resetPassword(QStringLiteral("new admin"), QStringLiteral("Петров"), QStringLiteral("new"));
    // Latin: a test sets the variable as bytes, which Windows takes in its own code page.
    qputenv("LARENDO_EXPORT_PASSWORD", "common'; \\");
    const QString exported = path(QStringLiteral("exported"));
    // Exit code 0 means the export was written to the new folder.
    ASSERT_EQ(command(QStringLiteral("--server-export"), techInfo(), exported), 0);
    const server::FolderContent after = server::readCourseFolder(exported);
    EXPECT_EQ(after.adminLogin, before.adminLogin);
    // The server kept no readable administrator password, so the export password is written
    // instead.
    EXPECT_EQ(after.adminPassword, QStringLiteral("common'; \\")) << "the server's is a new one";
    EXPECT_EQ(after.testLogPath, before.testLogPath);
    EXPECT_EQ(after.course, before.course);
    ASSERT_EQ(after.users.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(before.users[i].name.toStdString());
        EXPECT_EQ(after.users[i].name, before.users[i].name);
        EXPECT_EQ(after.users[i].password, i == 1 ? QStringLiteral("common'; \\") : before.users[i].password)
            << "a password the server no longer holds is the one given";
        // Only Иванов, users[0], ran test1 on the server, so only his count grows, by one.
        EXPECT_EQ(after.users[i].runs[1], before.users[i].runs[1] + (i == 0 ? 1 : 0));
        EXPECT_EQ(after.users[i].grades[2], before.users[i].grades[2]);
    }
    ASSERT_EQ(after.tests.size(), 1);
    EXPECT_TRUE(after.tests[0].content == before.tests[0].content) << "every question, answer, key and setting";
    // The two lines that were imported come first and unchanged; the server's run adds a third.
    EXPECT_EQ(after.logLines.mid(0, 2), before.logLines);
    EXPECT_EQ(after.logLines.size(), 3);
    EXPECT_EQ(after.answersLines.first(), before.answersLines.first());
    // The users list comes back identical to the byte.
    EXPECT_EQ(readFile(QStringLiteral("exported/users")), readFile(QStringLiteral("original/users")));
    EXPECT_EQ(readFile(QStringLiteral("exported/data/tests/test1.ini")),
              readFile(QStringLiteral("original/data/tests/test1.ini")))
        << "a test file comes back to the byte";
    EXPECT_EQ(readFile(QStringLiteral("exported/data/otchet.txt"))
                  .left(readFile(QStringLiteral("original/data/otchet.txt")).size()),
              readFile(QStringLiteral("original/data/otchet.txt")))
        << "the log's bytes as they were";
}

TEST_F(Setup, ExportGivesBackWhatTheServerDidNotChangeToTheByte)
{
    faultyFolder();
    // This time the database's owner from ServerDb runs init, not the technician role.
    const auto [init, report] = reported(QStringLiteral("--server-init"), ownerInfo(), path(QStringLiteral("faulty")));
    ASSERT_EQ(init, 0) << report.toStdString();
    // Values the server cannot hold are reported by name, with what the server stores instead.
    EXPECT_TRUE(report.contains(QStringLiteral("Не перенесено: Иванов: оценка теста 2 «260» вне 0–5: на сервере 4")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Не перенесено: Петров: число попыток теста 3 «abc»")))
        << report.toStdString();
    EXPECT_EQ(server().signIn(QStringLiteral("Иванов"), QStringLiteral("пароль")).grades[2], 4)
        << "as the folder program reads it";

    // The password the export writes where the server holds none.
    qputenv("LARENDO_EXPORT_PASSWORD", "common");
    ASSERT_EQ(command(QStringLiteral("--server-export"), ownerInfo(), path(QStringLiteral("exported"))), 0);
    // tumb.db's first line holds the administrator's password, which the server has anew.
    const auto afterFirstLine = [](const QByteArray &bytes) { return bytes.mid(bytes.indexOf('\n')); };
    EXPECT_EQ(afterFirstLine(readFile(QStringLiteral("exported/data/info/tumb.db"))),
              afterFirstLine(readFile(QStringLiteral("faulty/data/info/tumb.db"))));
    // The server changed nothing in these files, so each must match the faulty folder byte for
    // byte, odd line ends included.
    for (const char *file : {"users", "USERS.INI", "data/info/course.ini", "data/tests/Test1.INI",
                             "data/tests/TEST2.ini", "data/otchet.txt", "data/otchet.txt.answers"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(readFile(QStringLiteral("exported/") + QLatin1String(file)),
                  readFile(QStringLiteral("faulty/") + QLatin1String(file)));
    }
    // Files keep their spelling, such as USERS.INI and Test1.INI.
    EXPECT_EQ(filesIn(path(QStringLiteral("exported"))), filesIn(path(QStringLiteral("faulty"))))
        << "each file under the name the folder spelt";
    EXPECT_EQ(filesIn(path(QStringLiteral("exported/data/tests"))), filesIn(path(QStringLiteral("faulty/data/tests"))));
}

TEST_F(Setup, ExportChangesOnlyWhatTheServerChanged)
{
    // The expected result is built by the folder program's own functions on a copy of USERS.INI
    // taken before init.
    const QString original = faultyFolder();
    // The folder program's own changes on a copy of users.ini are what export must give.
    const QString expected = path(QStringLiteral("expected"));
    QDir().mkpath(expected);
    QFile::copy(original + QStringLiteral("/USERS.INI"), expected + QStringLiteral("/USERS.INI"));
    ASSERT_EQ(command(QStringLiteral("--server-init"), ownerInfo(), original), 0);

    // The class and the teacher on the server: a run, a registration, a removal, a new
    // administrator's password, a test installed again.
    const server::SignIn petrov = server().signIn(QStringLiteral("Петров"), QStringLiteral("pw"));
    // Петров's run of test2 is begun and finished with no answers.
    server().finishRun(server().beginRun(petrov.ticket, "test2").key);
    ASSERT_TRUE(server().registerUser(QStringLiteral("Сидоров"), QStringLiteral("own")).ok());
    server().removeAsTeacher(QStringLiteral("new admin"), QStringLiteral("O'Brien; \\x"));
    // The password changes to "newadmin", so every call below uses the new one.
    server().setAdminSettings(QStringLiteral("new admin"),
                              {QStringLiteral("admin"), QStringLiteral("data\\otchet.txt")},
                              QStringLiteral("newadmin"));
    // test2 is installed again with three questions, replacing its two.
    server().installTest(QStringLiteral("newadmin"), "test2", threeQuestions());
    // The log line and answers line of Петров's run are later expected at the end of the exported
    // files.
    const QString logLine = server().testLogLines(QStringLiteral("newadmin")).last();
    const QString answersLine = server().answersLines(QStringLiteral("newadmin")).last();

    qputenv("LARENDO_EXPORT_PASSWORD", "common");
    const auto [code, report] =
        reported(QStringLiteral("--server-export"), ownerInfo(), path(QStringLiteral("exported")));
    ASSERT_EQ(code, 0) << report.toStdString();
    // The report names everyone who got the export password: the administrator and the new
    // student.
    EXPECT_TRUE(report.contains(QStringLiteral("заданный пароль получили: администратор admin, Сидоров.")))
        << report.toStdString();

    const larendo::platform::Course folder(expected);
    // The same changes replayed on the copy. Under the Best policy Петров's stored grade becomes
    // the greater of what it was and 1.
    access::saveRun(folder, ansi("Петров"), 2, [](int stored) { return std::max(stored, 1); });
    access::removeUser(folder, "O'Brien; \\x", "'\"; --");
    // Сидоров's password in the folder is the export password, since the server holds only his
    // own.
    access::registerUser(folder, ansi("Сидоров"), "common");
    EXPECT_EQ(readFile(QStringLiteral("exported/USERS.INI")), readFile(QStringLiteral("expected/USERS.INI")))
        << "Иванов's «260» and Петров's «abc» stay, and their passwords";
    // Иванов's LF line stays, O'Brien's line with its lone CR goes, and the lines written anew end
    // in CRLF.
    EXPECT_EQ(readFile(QStringLiteral("exported/users")), ansi("Иванов\nПетров\r\nСидоров\r\n"));
    EXPECT_EQ(readFile(QStringLiteral("exported/data/info/tumb.db")),
              ansi("admin|common|data\\otchet.txt\r\n; вторая строка\r\n"));
    const QByteArray log = readFile(QStringLiteral("faulty/data/otchet.txt"));
    // The log had no final break, so one is added before the new line.
    EXPECT_EQ(readFile(QStringLiteral("exported/data/otchet.txt")), log + "\r\n" + platform::toAnsi(logLine) + "\r\n");
    // The answers file already ended in LF, so the new line follows directly.
    EXPECT_EQ(readFile(QStringLiteral("exported/data/otchet.txt.answers")),
              readFile(QStringLiteral("faulty/data/otchet.txt.answers")) + platform::toAnsi(answersLine) + "\r\n");
    EXPECT_EQ(readFile(QStringLiteral("exported/data/tests/Test1.INI")),
              readFile(QStringLiteral("faulty/data/tests/Test1.INI")));
    ASSERT_EQ(filesIn(path(QStringLiteral("exported/data/tests"))), filesIn(path(QStringLiteral("faulty/data/tests"))))
        << "the test installed again keeps its file's name";
    QString problem;
    const std::optional<server::FolderTest> test2 =
        server::readTestFile(path(QStringLiteral("exported/data/tests/TEST2.ini")), "test2", problem);
    ASSERT_TRUE(test2) << problem.toStdString();
    EXPECT_TRUE(test2->content == threeQuestions());
}

TEST_F(Setup, InitAsTheDatabasesOwnerGivesTheServerNoCauseForANoticeAndNamesTheNamesLeftOut)
{
    server::FolderContent content;
    content.adminLogin = QStringLiteral("admin");
    const auto user = [](const char *name) {
        return server::FolderUser{QString::fromUtf8(name), QStringLiteral("pw")};
    };
    // The folder tells these apart; a class choosing from the list could not.
    content.users = {user("Сера"), user("Cepa"), user("ИВАН"), user("Иван"), user("Петров")};
    server::Connection tech(techInfo());
    // The technician role runs init directly, without the command.
    const server::InitReport report = server::initialise(tech, content, {QStringLiteral("new admin"), {}});
    ASSERT_TRUE(report.changed);
    // Init must not cause the server to send any notice.
    EXPECT_EQ(tech.notices(), QStringList()) << "no warning on the technician's screen";
    const QString lines = report.lines.join(u'\n');
    // Three of the five remain: Сера, ИВАН and Петров.
    EXPECT_TRUE(lines.contains(QStringLiteral("Пользователей: 3"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("«Cepa»: его имя не отличить от «Сера»"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("«Иван»: его имя не отличить от «ИВАН»"))) << lines.toStdString();
    EXPECT_EQ(server().userNames(),
              (QStringList{QStringLiteral("Сера"), QStringLiteral("ИВАН"), QStringLiteral("Петров")}));
    // With LARENDO_TIME_ZONE unset, the zone stored is the system zone of the computer running
    // init.
    EXPECT_EQ(tech.query("SELECT value FROM larendo.settings WHERE key = 'time_zone'").text(0),
              QString::fromUtf8(QTimeZone::systemTimeZoneId()))
        << "the zone of the computer that ran the set-up";

    // pgcrypto's functions are the superuser's, out of the technician's reach to revoke: their schema is closed.
    EXPECT_EQ(tech.query("SELECT has_schema_privilege('larendo_class', 'larendo_crypto', 'USAGE')").text(0), u"f");
    server::Connection student(classInfo());
    EXPECT_TRUE(messageOf([&] {
                    student.query("SELECT larendo_crypto.gen_salt('bf', 20)");
                }).contains(QStringLiteral("permission denied")));
}

TEST_F(Setup, TheCommandsSayWhatIsWrongInRussian)
{
    // Exit code 1 is a refusal with a message.
    EXPECT_EQ(command(QStringLiteral("--server-export"), ownerInfo(), path(QStringLiteral("x"))), 1)
        << "nothing to export";
    EXPECT_EQ(command(QStringLiteral("--server-init"), ownerInfo(), path(QStringLiteral("missing"))), 1);
    // No folder argument: exit code 2.
    EXPECT_EQ(server::runServerCommand({QStringLiteral("--server-init"), ownerInfo()}), 2);
    server::FolderContent content;
    EXPECT_FALSE(messageOf([&] {
                     // "|" separates tumb.db's fields, so a password containing it cannot be
                     // written.
                     server::writeCourseFolder(path(QStringLiteral("y")), content, QStringLiteral("a|b"));
                 }).isEmpty())
        << "tumb.db could not keep it";
    // Arguments that are no server command give no value at all.
    EXPECT_FALSE(server::runServerCommand({QStringLiteral("course")}));

    // The administrator's password on the server is a new one, and the course's zone one the server knows.
    const QString original = originalFolder();
    writeFile(QStringLiteral("original/data/info/tumb.db"), "admin|folder pw|data\\otchet.txt\r\n");
    const char *refused[] = {"12345", "folder pw"};
    // The folder's own password and 12345 are both refused as the server's administrator password.
    for (const char *password : refused) {
        SCOPED_TRACE(password);
        qputenv("LARENDO_ADMIN_PASSWORD", password);
        EXPECT_EQ(command(QStringLiteral("--server-init"), techInfo(), original), 1);
    }
    qputenv("LARENDO_ADMIN_PASSWORD", "new admin");
    // A zone the server does not know is refused in the same way.
    qputenv("LARENDO_TIME_ZONE", "Mars/Olympus");
    EXPECT_EQ(command(QStringLiteral("--server-init"), techInfo(), original), 1);
    server::Connection owner(ownerInfo());
    // Each refused init leaves the database uninitialised.
    EXPECT_FALSE(server::isInitialised(owner)) << "a refused init leaves nothing behind";
}
