// What a student can do with the class role's login and any SQL client: read
// and change nothing, call only the server's functions, and through them
// reach neither the key nor another student's run.
#include "serverdb.h"

#include "server/connection.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace larendo;

// Checks a class-role connection opened directly, the way any SQL client could open one, with no
// set_config of the client address.
class AsClassRole : public ServerDb {
protected:
    // Every table, view or sequence of the schema with its first column.
    QList<std::pair<QString, QString>> relations(const char *kinds)
    {
        // The catalogue is read as the owner, since the class role may not be able to see every
        // relation.
        server::Connection owner(ownerInfo());
        QList<std::pair<QString, QString>> found;
        // kinds is a PostgreSQL array literal of relkind letters, such as "{r,p,v,m}" or "{S}".
        // The name comes from regclass::text, and the column is quoted with quote_ident, so both
        // can be pasted into SQL text.
        for (const auto &row : owner
                                   .query("SELECT c.oid::regclass::text, quote_ident(a.attname) FROM pg_class c "
                                          "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                          "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum = 1 "
                                          "WHERE n.nspname = 'larendo' AND c.relkind = ANY($1::\"char\"[])",
                                          {QString::fromLatin1(kinds)})
                                   .rows)
            found.append({*row[0], *row[1]});
        return found;
    }
};

TEST_F(AsClassRole, EveryReadAndWriteOfEveryTableIsRefused)
{
    const auto tables = relations("{r,p,v,m}");
    // A floor on the count, so an empty catalogue result cannot pass the loop without testing
    // anything.
    ASSERT_GE(tables.size(), 10);
    server::Connection student(classInfo());
    for (const auto &[table, column] : tables) {
        // The names come from the catalogue, quoted.
        const QString statements[] = {
            QStringLiteral("SELECT * FROM %1"),      QStringLiteral("INSERT INTO %1 DEFAULT VALUES"),
            QStringLiteral("UPDATE %1 SET %2 = %2"), QStringLiteral("DELETE FROM %1"),
            QStringLiteral("TRUNCATE %1"),           QStringLiteral("COPY %1 TO STDOUT"),
        };
        for (const QString &sql : statements) {
            const QString statement =
                QString(sql).replace(QStringLiteral("%1"), table).replace(QStringLiteral("%2"), column);
            SCOPED_TRACE(statement.toStdString());
            const QString message = messageOf([&] { student.runScript(statement.toUtf8()); });
            // The denial text follows the server's message language, so both the English and the
            // Russian forms are accepted.
            EXPECT_TRUE(message.contains(QStringLiteral("permission denied"))
                        || message.contains(QStringLiteral("не разрешено")))
                << message.toStdString();
        }
    }
    // Sequences need their own check: nextval and setval are function calls, not table statements.
    for (const auto &relation : relations("{S}")) {
        const QString sequence = relation.first; // a lambda may not capture a structured binding in clang 14
        SCOPED_TRACE(sequence.toStdString());
        EXPECT_FALSE(messageOf([&] { student.query("SELECT nextval($1::regclass)", {sequence}); }).isEmpty());
        EXPECT_FALSE(messageOf([&] { student.query("SELECT setval($1::regclass, 1)", {sequence}); }).isEmpty());
    }
    // Nor a table of its own beside them.
    EXPECT_FALSE(messageOf([&] { student.runScript("CREATE TABLE larendo.mine (x int)"); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { student.runScript("CREATE TABLE public.mine (x int)"); }).isEmpty());
}

TEST_F(AsClassRole, OnlyTheApiFunctionsRunAndEachAsItsOwnerWithItsOwnPath)
{
    server::Connection owner(ownerInfo());
    // Lists every larendo function the class role may execute, sorted by name, with its SECURITY
    // DEFINER flag and its per-function settings.
    const server::Rows callable = owner.query(
        "SELECT p.proname, p.prosecdef, coalesce(array_to_string(p.proconfig, ','), '') FROM pg_proc p "
        "JOIN pg_namespace n ON n.oid = p.pronamespace "
        "WHERE n.nspname = 'larendo' AND has_function_privilege('larendo_class', p.oid, 'EXECUTE') ORDER BY 1");
    QStringList names;
    // Each name is appended once per overload, so two functions sharing a name would fail the list
    // comparison below.
    for (const auto &row : callable.rows) {
        names << *row[0];
        EXPECT_EQ(row[1], QStringLiteral("t")) << row[0]->toStdString() << " is not SECURITY DEFINER";
        // search_path must start with pg_catalog and then larendo, so a definer function cannot be
        // sent to objects of other schemas on the role's path.
        EXPECT_TRUE(row[2]->startsWith(QStringLiteral("search_path=pg_catalog, larendo")))
            << row[0]->toStdString() << ": " << row[2]->toStdString();
    }
    // A function added to the class's list is one more door: review it here.
    const QStringList api = {
        QStringLiteral("admin_check"),
        QStringLiteral("admin_settings"),
        QStringLiteral("admin_sign_in"),
        QStringLiteral("answer"),
        QStringLiteral("answers_log"),
        QStringLiteral("begin_run"),
        QStringLiteral("class_now"),
        QStringLiteral("course_settings"),
        QStringLiteral("finish_run"),
        QStringLiteral("grade_sheet"),
        QStringLiteral("heartbeat"),
        QStringLiteral("import_class"),
        QStringLiteral("install_test"),
        QStringLiteral("my_grades"),
        QStringLiteral("register_user"),
        QStringLiteral("remove_as_teacher"),
        QStringLiteral("remove_user"),
        QStringLiteral("reset_password"),
        QStringLiteral("seconds_left"),
        QStringLiteral("set_admin_settings"),
        QStringLiteral("set_course_settings"),
        QStringLiteral("set_registration"),
        QStringLiteral("sign_in"),
        QStringLiteral("sign_out"),
        QStringLiteral("sweep"),
        QStringLiteral("test_key"),
        QStringLiteral("test_list"),
        QStringLiteral("test_log"),
        QStringLiteral("user_names"),
    };
    // An exact match: a new callable function, or a lost one, fails until the list changes.
    EXPECT_EQ(names, api);
    server::Connection student(classInfo());
    // Helper functions the API functions use remain closed to the class role.
    EXPECT_FALSE(messageOf([&] { student.query("SELECT larendo.close_run(1, 0)"); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { student.query("SELECT larendo_crypto.crypt('a', 'b')"); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { student.query("SELECT larendo.hash_password('a')"); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { student.query("SELECT larendo.store_test('test1', '{}', '[]')"); }).isEmpty());
}

TEST_F(AsClassRole, NoFunctionHandsOutTheKeyWithoutTheAdministratorsPassword)
{
    // A key nobody could guess from the texts: each question's correct answer is its fourth.
    server::TestContent test = threeQuestions();
    for (server::TestQuestion &q : test.questions) {
        q.answers[3] = QStringLiteral("D) ключ");
        q.correct = QStringLiteral("4");
    }
    server().installTest(kAdminPassword, "test1", test);
    server::Connection student(classInfo());
    QStringList replies;
    // Local helper that keeps every raw reply so all of them can be searched afterwards.
    const auto call = [&](const char *sql, const QList<server::Value> &params) {
        const QString reply = student.query(sql, params).text(0);
        replies << reply;
        return QJsonDocument::fromJson(reply.toUtf8()).object();
    };
    call("SELECT larendo.register_user($1, $2, 'r')", {QStringLiteral("Иванов"), QStringLiteral("pw")});
    const QString ticket = call("SELECT larendo.sign_in($1, $2)", {QStringLiteral("Иванов"), QStringLiteral("pw")})
                               .value(QStringLiteral("ticket"))
                               .toString();
    const QJsonObject run = call("SELECT larendo.begin_run($1, $2, 'r')", {ticket, QStringLiteral("test1")});
    // The exact set of keys leaves no room for a field carrying the key.
    EXPECT_EQ(run.keys(),
              (QStringList{QStringLiteral("questions"), QStringLiteral("run"), QStringLiteral("seconds_left"),
                           QStringLiteral("settings"), QStringLiteral("test")}));
    const QString token = run.value(QStringLiteral("run")).toString();
    call("SELECT larendo.answer($1, $2, 1, 1)", {ticket, token});
    call("SELECT larendo.seconds_left($1, $2)", {ticket, token});
    call("SELECT larendo.finish_run($1, $2)", {ticket, token}); // the test shows no review
    call("SELECT larendo.test_list()", {});
    call("SELECT larendo.course_settings()", {});
    call("SELECT larendo.my_grades($1)", {ticket});
    call("SELECT larendo.heartbeat($1)", {ticket});
    call("SELECT larendo.sweep()", {});
    // Wrong-password calls to the two administrator reads that could expose the key.
    call("SELECT larendo.test_key($1, $2)", {QStringLiteral("guess"), QStringLiteral("test1")});
    call("SELECT larendo.answers_log($1)", {QStringLiteral("guess")});
    // Each raw reply is scanned for a correct list, the key's position, and a word a key display
    // might use.
    for (const QString &reply : replies) {
        EXPECT_FALSE(reply.contains(QStringLiteral("\"correct\": [")) || reply.contains(QStringLiteral("\"4\""))
                     || reply.contains(QStringLiteral("Правильный")))
            << reply.toStdString();
    }
    // The last reply, from answers_log, is a bare refusal and carries nothing more.
    EXPECT_EQ(replies.last(), QStringLiteral("{\"status\": \"wrong_password\"}"));
}

TEST_F(AsClassRole, AnotherStudentsRunCannotBeAnsweredOrFinished)
{
    EXPECT_TRUE(server().registerUser(QStringLiteral("Иванов"), QStringLiteral("pw")).ok());
    EXPECT_TRUE(server().registerUser(QStringLiteral("Петров"), QStringLiteral("pw")).ok());
    const QString ivanov = server().signIn(QStringLiteral("Иванов"), QStringLiteral("pw")).ticket;
    const QString petrov = server().signIn(QStringLiteral("Петров"), QStringLiteral("pw")).ticket;
    const server::RunStart run = server().beginRun(ivanov, "test1");
    // A right token with another student's ticket, no valid ticket, a guessed run number, and a
    // prefix of the token.
    const server::RunKey stolen[] = {
        {petrov, run.key.run},              // Петров's ticket with Иванов's run
        {QStringLiteral("x"), run.key.run}, // no ticket at all
        {petrov, QStringLiteral("1")},      // a run by its number
        {ivanov, run.key.run.left(10)},     // a run by a part of its token
    };
    // Each forged key has to be refused by all three run calls.
    for (const server::RunKey &key : stolen) {
        SCOPED_TRACE(key.run.toStdString());
        EXPECT_FALSE(messageOf([&] { server().answer(key, 1, 2); }).isEmpty());
        EXPECT_FALSE(messageOf([&] { server().finishRun(key); }).isEmpty());
        EXPECT_FALSE(messageOf([&] { server().secondsLeft(key); }).isEmpty());
    }
    // Иванов's run is untouched: his first answer is still to come.
    EXPECT_FALSE(server().answer(run.key, 1, 2).finished);
    server().answer(run.key, 2, 3);
    server().answer(run.key, 3, 1);
    EXPECT_EQ(server().finishRun(run.key).result.grade, 5);
    // Question 4 does not exist in a finished three-question run, and no answer is taken anymore.
    EXPECT_FALSE(messageOf([&] { server().answer(run.key, 4, 2); }).isEmpty()) << "a finished run";
    EXPECT_EQ(server().finishRun(run.key).result.grade, 5) << "a finished run gives its result again";
}

TEST_F(AsClassRole, AdministratorFunctionsAreRefusedWithoutThePassword)
{
    EXPECT_TRUE(server().registerUser(QStringLiteral("Иванов"), QStringLiteral("pw")).ok());
    // Empty, wrong digits, the right-looking digits with a trailing blank, and an SQL injection
    // attempt.
    const QString wrong[] = {QString(), QStringLiteral("1234"), QStringLiteral("12345 "),
                             QStringLiteral("' OR '1'='1")};
    for (const QString &password : wrong) {
        SCOPED_TRACE(password.toStdString());
        // Eleven administrator calls with each password. Once four have failed, the rest hit the
        // wait message instead.
        const std::function<void()> calls[] = {
            [&] { server().testLogLines(password); },
            [&] { server().answersLines(password); },
            [&] { server().gradeSheet(password, {1}); },
            [&] { server().resetPassword(password, QStringLiteral("Иванов"), QStringLiteral("new")); },
            [&] { server().removeAsTeacher(password, QStringLiteral("Иванов")); },
            [&] { server().adminSettings(password); },
            [&] {
                server().setAdminSettings(password, {QStringLiteral("me"), QStringLiteral("x")}, QStringLiteral("me"));
            },
            [&] {
                server().setCourseSettings(password, {quiz::GradePolicy::Best, 1});
            },
            [&] { server().installTest(password, "test1", threeQuestions()); },
            [&] { server().testKey(password, "test1"); },
            [&] { server().classNow(password); },
        };
        for (const auto &call : calls) {
            const QString message = messageOf(call);
            EXPECT_TRUE(message == QStringLiteral("Неверный пароль администратора")
                        || message.startsWith(QStringLiteral("Слишком много")))
                << message.toStdString();
        }
        server::Connection owner(ownerInfo());
        // Clearing the attempts means each new password starts with no failures recorded.
        owner.query("DELETE FROM larendo.attempts"); // the next password is tried at once
    }
    // The refused reset left the student's password unchanged.
    EXPECT_EQ(server().signIn(QStringLiteral("Иванов"), QStringLiteral("pw")).outcome.status,
              server::PasswordCheck::Accepted);
    // The refused change left course settings at their defaults.
    EXPECT_EQ(server().courseSettings(), quiz::CourseSettings{});
    // Succeeds only because the last loop pass cleared the attempts.
    EXPECT_EQ(server().adminSignIn(QStringLiteral("admin"), kAdminPassword).status, server::PasswordCheck::Accepted);
}

// Four wrong passwords make the right one wait, both for a view and for the administrator's
// sign-in.
TEST_F(AsClassRole, TheAdministratorsPasswordIsSlowedDownToo)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(messageOf([&] { server().testLogLines(QStringLiteral("guess")); }),
                  QStringLiteral("Неверный пароль администратора"));
    EXPECT_TRUE(messageOf([&] { server().testLogLines(kAdminPassword); }).startsWith(QStringLiteral("Слишком много")));
    EXPECT_EQ(server().adminSignIn(QStringLiteral("admin"), kAdminPassword).status, server::PasswordCheck::Wait);
}
