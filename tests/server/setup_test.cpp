// --server-init and --server-export on an original-style course folder.
#include "serverdb.h"

#include "server/servercommands.h"
#include "server/setup.h"

#include "access/userregistry.h"
#include "platform/codec.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

using namespace larendo;

class Setup : public ServerDb {
protected:
    Setup() { initialised_ = false; }

    // The technician's role as a server sets it up: it owns the database and is no superuser.
    void SetUp() override
    {
        ServerDb::SetUp();
        const QString database = ownerInfo().section(QStringLiteral("dbname="), 1);
        tech_ = database + QStringLiteral("_tech");
        postgresInfo_ =
            QString(ownerInfo()).replace(QStringLiteral("dbname=") + database, QStringLiteral("dbname=postgres"));
        // Names the test drew: no user text in them.
        asOwner(QStringLiteral("CREATE ROLE %1 LOGIN").arg(tech_).toUtf8().constData());
        asOwner(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(database, tech_).toUtf8().constData());
        qputenv("LARENDO_ADMIN_PASSWORD", "new admin");
    }
    void TearDown() override
    {
        ServerDb::TearDown(); // drops the database the role owns
        server::Connection postgres(postgresInfo_);
        postgres.runScript(QStringLiteral("DROP ROLE IF EXISTS %1").arg(tech_).toUtf8());
        qunsetenv("LARENDO_ADMIN_PASSWORD");
        qunsetenv("LARENDO_TIME_ZONE");
    }
    QString techInfo() const
    {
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
        writeFile(QStringLiteral("original/data/info/tumb.db"), "admin|12345|data\\otchet.txt\r\n");
        writeFile(QStringLiteral("original/data/info/course.ini"), "[course]\r\ngrades=best\r\nruns=3\r\n");
        writeFile(
            QStringLiteral("original/data/otchet.txt"),
            ansi("Иванов | 10:00:00 | 01.09.2024 | test1 | 1\r\nO'Brien; \\x | 10:05:00 | 01.09.2024 | test2 | 5\r\n"));
        writeFile(QStringLiteral("original/data/otchet.txt.answers"),
                  ansi("Иванов | 01.09.2024 10:00:00 | test1 | 1 2 | 3 0\r\n"));
        const larendo::platform::Course course(folder);
        access::registerUser(course, ansi("Иванов"), ansi("пароль"));
        access::registerUser(course, ansi("Петров"), "pw");
        access::registerUser(course, "O'Brien; \\x", "'\"; --");
        access::saveRun(course, ansi("Иванов"), 1, [](int) { return 1; });
        access::saveRun(course, "O'Brien; \\x", 2, [](int) { return 5; });
        return folder;
    }

    static int command(const QString &which, const QString &conninfo, const QString &folder)
    {
        return server::runServerCommand({which, conninfo, folder}).value_or(-1);
    }

private:
    QString tech_, postgresInfo_;
};

TEST_F(Setup, InitImportsTheFolderOnceAndExportGivesItsFilesBack)
{
    const QString original = originalFolder();
    qputenv("LARENDO_TIME_ZONE", "Asia/Kamchatka");
    ASSERT_EQ(command(QStringLiteral("--server-init"), techInfo(), original), 0);
    const server::FolderContent before = server::readCourseFolder(original);
    ASSERT_EQ(before.users.size(), 3);
    ASSERT_EQ(before.tests.size(), 1);

    // The class signs in with the passwords it had.
    const server::SignIn ivanov = server().signIn(QStringLiteral("Иванов"), QStringLiteral("пароль"));
    ASSERT_EQ(ivanov.outcome.status, server::PasswordCheck::Accepted);
    EXPECT_EQ(ivanov.runs[1], 1);
    EXPECT_EQ(server().signIn(QStringLiteral("O'Brien; \\x"), QStringLiteral("'\"; --")).grades[2], 5);
    EXPECT_EQ(server().courseSettings(), (quiz::CourseSettings{quiz::GradePolicy::Best, 3}));
    EXPECT_EQ(server().adminSignIn(QStringLiteral("admin"), QStringLiteral("12345")).status,
              server::PasswordCheck::Wrong)
        << "the folder's password stays in the folder";
    const admin::GradeSheet sheet = server().gradeSheet(QStringLiteral("new admin"), {1});
    EXPECT_EQ(sheet.rows[0].grades, QList<int>{1}) << "Иванов's 1 has its log line";
    EXPECT_EQ(sheet.rows[1].grades, QList<int>{admin::kNotTaken}) << "Петров never took test1";

    // A second init changes nothing.
    server::Connection owner(techInfo());
    EXPECT_FALSE(server::initialise(owner, before, {QStringLiteral("other"), {}}).changed);
    EXPECT_EQ(command(QStringLiteral("--server-init"), techInfo(), original), 0);
    EXPECT_EQ(owner.query("SELECT value FROM larendo.settings WHERE key = 'time_zone'").text(0),
              QStringLiteral("Asia/Kamchatka"));
    EXPECT_EQ(server().userNames().size(), 3);

    // A run on the server, then everything back to a new folder.
    const server::RunStart run = server().beginRun(ivanov.ticket, "test1");
    server().finishRun(run.key);
    // Latin: a test sets the variable as bytes, which Windows takes in its own code page.
    qputenv("LARENDO_EXPORT_PASSWORD", "common'; \\");
    const QString exported = path(QStringLiteral("exported"));
    ASSERT_EQ(command(QStringLiteral("--server-export"), techInfo(), exported), 0);
    const server::FolderContent after = server::readCourseFolder(exported);
    EXPECT_EQ(after.adminLogin, before.adminLogin);
    EXPECT_EQ(after.adminPassword, QStringLiteral("common'; \\"));
    EXPECT_EQ(after.testLogPath, before.testLogPath);
    EXPECT_EQ(after.course, before.course);
    ASSERT_EQ(after.users.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(before.users[i].name.toStdString());
        EXPECT_EQ(after.users[i].name, before.users[i].name);
        EXPECT_EQ(after.users[i].password, QStringLiteral("common'; \\"));
        EXPECT_EQ(after.users[i].runs[1], before.users[i].runs[1] + (i == 0 ? 1 : 0));
        EXPECT_EQ(after.users[i].grades[2], before.users[i].grades[2]);
    }
    ASSERT_EQ(after.tests.size(), 1);
    EXPECT_TRUE(after.tests[0].content == before.tests[0].content) << "every question, answer, key and setting";
    EXPECT_EQ(after.logLines.mid(0, 2), before.logLines);
    EXPECT_EQ(after.logLines.size(), 3);
    EXPECT_EQ(after.answersLines.first(), before.answersLines.first());
    EXPECT_EQ(readFile(QStringLiteral("exported/users")), readFile(QStringLiteral("original/users")));
    EXPECT_EQ(readFile(QStringLiteral("exported/data/tests/test1.ini")),
              readFile(QStringLiteral("original/data/tests/test1.ini")))
        << "a test file comes back to the byte";
    EXPECT_EQ(readFile(QStringLiteral("exported/data/otchet.txt"))
                  .left(readFile(QStringLiteral("original/data/otchet.txt")).size()),
              readFile(QStringLiteral("original/data/otchet.txt")))
        << "the log's bytes as they were";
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
    const server::InitReport report = server::initialise(tech, content, {QStringLiteral("new admin"), {}});
    ASSERT_TRUE(report.changed);
    EXPECT_EQ(tech.notices(), QStringList()) << "no warning on the technician's screen";
    const QString lines = report.lines.join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Пользователей: 3"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("«Cepa»: его имя не отличить от «Сера»"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("«Иван»: его имя не отличить от «ИВАН»"))) << lines.toStdString();
    EXPECT_EQ(server().userNames(),
              (QStringList{QStringLiteral("Сера"), QStringLiteral("ИВАН"), QStringLiteral("Петров")}));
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
    EXPECT_EQ(command(QStringLiteral("--server-export"), ownerInfo(), path(QStringLiteral("x"))), 1)
        << "nothing to export";
    EXPECT_EQ(command(QStringLiteral("--server-init"), ownerInfo(), path(QStringLiteral("missing"))), 1);
    EXPECT_EQ(server::runServerCommand({QStringLiteral("--server-init"), ownerInfo()}), 2);
    server::FolderContent content;
    EXPECT_FALSE(messageOf([&] {
                     server::writeCourseFolder(path(QStringLiteral("y")), content, QStringLiteral("a|b"));
                 }).isEmpty())
        << "tumb.db could not keep it";
    EXPECT_FALSE(server::runServerCommand({QStringLiteral("course")}));

    // The administrator's password on the server is a new one, and the course's zone one the server knows.
    const QString original = originalFolder();
    writeFile(QStringLiteral("original/data/info/tumb.db"), "admin|folder pw|data\\otchet.txt\r\n");
    const char *refused[] = {"12345", "folder pw"};
    for (const char *password : refused) {
        SCOPED_TRACE(password);
        qputenv("LARENDO_ADMIN_PASSWORD", password);
        EXPECT_EQ(command(QStringLiteral("--server-init"), techInfo(), original), 1);
    }
    qputenv("LARENDO_ADMIN_PASSWORD", "new admin");
    qputenv("LARENDO_TIME_ZONE", "Mars/Olympus");
    EXPECT_EQ(command(QStringLiteral("--server-init"), techInfo(), original), 1);
    server::Connection owner(ownerInfo());
    EXPECT_FALSE(server::isInitialised(owner)) << "a refused init leaves nothing behind";
}
