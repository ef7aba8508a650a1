/*
 * Sets up a class server's database from a course folder's content and reads all of it back.
 * initialise does nothing on a database that already has larendo.settings. Otherwise it checks the
 * administrator's password, then in one transaction checks for the class role, makes the schema
 * with pgcrypto in a schema of its own, imports the content and gathers a Russian report line by
 * line. readServer reads settings, users and both logs from one snapshot. It then reads the tests
 * and the kept folder files separately, so that a role refused those still exports the rest. Grade
 * and run arrays cross as array literals, with element 0 left out.
 */
#include "setup.h"

#include "client.h"
#include "schemasql.h"

#include "platform/error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>

namespace larendo::server {

namespace {

// Compact UTF-8 JSON of the array, passed as text for the server to cast to jsonb.
QString jsonText(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// Writes the numbers from index 1 on as an array literal, leaving index 0 out: {0, 5, 4} gives
// "{5,4}", and an array of one element gives "{}".
QString numbersText(const auto &numbers)
{
    QStringList items;
    for (size_t i = 1; i < numbers.size(); ++i)
        items << QString::number(numbers[i]);
    return u'{' + items.join(u',') + u'}';
}

// Reads such a literal back, starting at index 1, with index 0 left at zero: "{5,4}" into a
// three-element array gives {0, 5, 4}. Items beyond the array's size are dropped, and an item that
// is not a number reads as 0.
template <typename Array>
Array numbersOf(const QString &text)
{
    Array numbers{};
    // The braces are cut off first, and empty items are skipped, so "{}" yields no items and an
    // array of zeros.
    const QStringList items = text.mid(1, text.size() - 2).split(u',', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < items.size() && i + 1 < qsizetype(numbers.size()); ++i)
        numbers[size_t(i + 1)] = static_cast<typename Array::value_type>(items[i].toInt());
    return numbers;
}

// The class role is the database superuser's to make (the technician's role
// needs no CREATEROLE); the set-up only grants it the functions.
void requireClassRole(Connection &connection)
{
    // Any row means the role exists. Otherwise the set-up stops with the command the superuser has
    // to run.
    if (connection.query("SELECT 1 FROM pg_roles WHERE rolname = $1", {QString::fromLatin1(kClassRole)}).size() > 0)
        return;
    platform::raise(QStringLiteral("На сервере нет роли %1, от имени которой работает шлюз класса. Её создаёт "
                                   "суперпользователь PostgreSQL: sudo -u postgres createuser %1 — после этого "
                                   "повторите перенос")
                        .arg(QString::fromLatin1(kClassRole)));
}

// The folder's files as they were, for export to start from.
void keepFolderFiles(Connection &connection, const QList<FolderFile> &files)
{
    for (const FolderFile &file : files) {
        connection.query("INSERT INTO larendo.folder_files (path, bytes) VALUES ($1, decode($2, 'hex'))",
                         {file.path, QString::fromLatin1(file.bytes.toHex())});
    }
}

// The course's time zone, which the server knows by that name.
QString courseTimeZone(Connection &connection, const QString &asked)
{
    // An empty zone asked for means this computer's own zone id.
    const QString zone = asked.isEmpty() ? QString::fromUtf8(QTimeZone::systemTimeZoneId()) : asked;
    // Checked against the server's own list, so a name it does not know stops the set-up here
    // instead of on the first log line.
    if (connection.query("SELECT 1 FROM pg_timezone_names WHERE name = $1", {zone}).size() == 0)
        platform::raise(QStringLiteral("Часовой пояс «%1» серверу неизвестен: задайте часовой пояс курса "
                                       "(LARENDO_TIME_ZONE), например Europe/Moscow")
                            .arg(zone));
    return zone;
}

// The schema, and pgcrypto in a schema of its own that the class role cannot
// use: the extension's functions belong to the superuser, so the set-up
// could not take them from the class one by one.
void createSchema(Connection &connection)
{
    // Asked before anything is made: an extension already in the database is moved, not created a
    // second time.
    const bool hasCrypto = connection.query("SELECT 1 FROM pg_extension WHERE extname = 'pgcrypto'").size() > 0;
    // Plain CREATE SCHEMA: a schema of either name already present makes this raise.
    connection.runScript("CREATE SCHEMA larendo; CREATE SCHEMA larendo_crypto");
    if (!hasCrypto) {
        connection.runScript("CREATE EXTENSION pgcrypto WITH SCHEMA larendo_crypto");
    } else {
        try {
            // Moving the extension can be refused. The refusal becomes a Russian text carrying the
            // server's own message.
            connection.runScript("ALTER EXTENSION pgcrypto SET SCHEMA larendo_crypto");
        } catch (const platform::PlatformError &e) {
            platform::raise(QStringLiteral("Расширение pgcrypto уже установлено в этой базе, и его не перенести в "
                                           "схему larendo_crypto: %1. Удалите его (DROP EXTENSION pgcrypto) от имени "
                                           "суперпользователя или возьмите новую базу")
                                .arg(e.message()));
        }
    }
    // The schema's script runs only once larendo_crypto holds the extension.
    connection.runScript(kSchemaSql);
}

// Adds the folder's users in the order of its list. A name the server cannot
// tell from one added before (letter case, Latin and Cyrillic letters alike)
// is left out and named in the report.
void importUsers(Connection &connection, const QList<FolderUser> &users, QStringList &lines)
{
    int added = 0;
    QStringList problems;
    for (const FolderUser &user : users) {
        // ON CONFLICT on name_key with RETURNING id gives no row when the name clashes with one
        // added before. Grades and runs go in as array literals.
        const Rows row = connection.query("INSERT INTO larendo.users (name, password_hash, grades, runs) "
                                          "VALUES ($1, larendo.hash_password($2), $3, $4) "
                                          "ON CONFLICT (name_key) DO NOTHING RETURNING id",
                                          {user.name, user.password, numbersText(user.grades), numbersText(user.runs)});
        // No row means a clash: the earlier name holding that key is looked up, so the report can
        // name both users.
        if (row.size() == 0) {
            const QString other =
                connection.query("SELECT name FROM larendo.users WHERE name_key = larendo.name_key($1)", {user.name})
                    .text(0);
            problems << QStringLiteral("Не перенесён пользователь «%1»: его имя не отличить от «%2» (регистр букв "
                                       "или похожие латинские и русские буквы); его оценки остались только в папке")
                            .arg(user.name, other);
            continue;
        }
        // Only inserted users are counted. An over-long password is still imported, but it is
        // reported so that the teacher sets a new one.
        ++added;
        if (user.password.size() > kMaxPasswordLength)
            problems << QStringLiteral("Пароль пользователя «%1» длиннее %2 символов: с ним не войти, задайте "
                                       "пользователю новый пароль")
                            .arg(user.name)
                            .arg(kMaxPasswordLength);
    }
    // The count comes first, then every problem in the order of the folder's list.
    lines << QStringLiteral("Пользователей: %1").arg(added);
    lines << problems;
}

void importContent(Connection &connection, const FolderContent &content, const InitSettings &settings,
                   QStringList &lines)
{
    // The zone is checked before anything is inserted, so an unknown zone stops the import before
    // it starts.
    const QString timeZone = courseTimeZone(connection, settings.timeZone);
    // The administrator gets the password given for the server, hashed by the server's own
    // function.
    connection.query("INSERT INTO larendo.admin (login, password_hash) VALUES ($1, larendo.hash_password($2))",
                     {content.adminLogin, settings.adminPassword});
    // Four key rows. grades is "best" or anything else read back as last; runs is a number, where
    // 0 is reported as no limit.
    connection.query(
        "INSERT INTO larendo.settings VALUES ('grades', $1), ('runs', $2), ('log_path', $3), ('time_zone', $4)",
        {content.course.grades == quiz::GradePolicy::Best ? QStringLiteral("best") : QStringLiteral("last"),
         QString::number(content.course.runsLimit), content.testLogPath, timeZone});
    lines << QStringLiteral("Администратор: %1 (пароль — заданный при переносе)").arg(content.adminLogin);
    importUsers(connection, content.users, lines);
    // Each test is stored through store_test: its settings as indented JSON and its questions as
    // compact JSON.
    for (const FolderTest &test : content.tests) {
        connection.query("SELECT larendo.store_test($1, $2, $3)",
                         {QString::fromLatin1(test.name),
                          QString::fromUtf8(QJsonDocument(settingsJson(test.content.settings)).toJson()),
                          jsonText(questionsJson(test.content.questions))});
    }
    // A table name cannot be a parameter, so %1 is put in as text. WITH ORDINALITY ORDER BY
    // ordinality inserts the lines in the folder's order.
    const char *appendLines = "INSERT INTO %1 (line) SELECT value FROM jsonb_array_elements_text($1::jsonb) "
                              "WITH ORDINALITY ORDER BY ordinality";
    connection.query(QByteArray(appendLines).replace("%1", "larendo.test_log").constData(),
                     {jsonText(QJsonArray::fromStringList(content.logLines))});
    connection.query(QByteArray(appendLines).replace("%1", "larendo.answers_log").constData(),
                     {jsonText(QJsonArray::fromStringList(content.answersLines))});
    // The original files go in as hex, decoded into bytes by the server.
    keepFolderFiles(connection, content.originals);
    // A test1 of 1 is a grade when the log holds a run of it.
    connection.query("UPDATE larendo.users u SET test1_taken = true WHERE EXISTS (SELECT 1 FROM larendo.test_log l "
                     "WHERE split_part(l.line, ' | ', 1) = u.name AND split_part(l.line, ' | ', 4) = 'test1')");

    // Each test is named with its count of questions, for the report.
    QStringList names;
    for (const FolderTest &test : content.tests)
        names << QStringLiteral("%1 (%2 вопр.)").arg(QString::fromLatin1(test.name)).arg(test.content.questions.size());
    lines << QStringLiteral("Тестов: %1%2")
                 .arg(content.tests.size())
                 .arg(names.isEmpty() ? QString() : QStringLiteral(": ") + names.join(QStringLiteral(", ")))
          << QStringLiteral("Строк журнала тестов: %1").arg(content.logLines.size())
          << QStringLiteral("Строк файла ответов: %1").arg(content.answersLines.size())
          << QStringLiteral("Настройки курса: оценка %1, попыток %2")
                 .arg(content.course.grades == quiz::GradePolicy::Best ? QStringLiteral("лучшая")
                                                                       : QStringLiteral("последняя"),
                      content.course.runsLimit ? QString::number(content.course.runsLimit)
                                               : QStringLiteral("без ограничения"))
          << QStringLiteral("Часовой пояс журнала: %1").arg(timeZone)
          << QStringLiteral("Регистрация учеников: открыта");
    // Only when the folder's files were kept is their count reported.
    if (!content.originals.isEmpty())
        lines << QStringLiteral("Файлов папки сохранено для выгрузки: %1").arg(content.originals.size());
    for (const QString &note : content.notes)
        lines << QStringLiteral("Не перенесено: %1").arg(note);
}

// The folder's files as init kept them: none when the database was set up
// without them, or when this role may not read them (a note says so).
QList<FolderFile> keptFolderFiles(Connection &connection, QStringList &notes)
{
    // to_regclass gives null for a table that does not exist, so "t" means the table is there.
    if (connection.query("SELECT to_regclass('larendo.folder_files') IS NOT NULL").text(0) != u't')
        return {};
    QList<FolderFile> files;
    // This role may be refused the table. The refusal is noted, and no files are returned, so the
    // export writes them anew.
    try {
        for (const QList<Value> &row :
             connection.query("SELECT path, encode(bytes, 'hex') FROM larendo.folder_files ORDER BY path").rows)
            files.append({*row[0], QByteArray::fromHex(row[1]->toLatin1())});
    } catch (const platform::PlatformError &e) {
        notes << QStringLiteral("байты файлов папки, сохранённые при переносе (%1): файлы записаны заново")
                     .arg(e.message());
        return {};
    }
    return files;
}

// Marks the passwords of the kept files that the server still holds (its
// hashes match them): users.ini and tumb.db keep those as they were.
void markKeptPasswords(Connection &connection, FolderContent &content)
{
    // A database set up by an older version cannot check: everyone gets the technician's password.
    if (connection.query("SELECT to_regproc('larendo.password_matches') IS NOT NULL").text(0) != u't')
        return;
    // The kept originals are parsed again to get the passwords as the files held them.
    const FolderContent before = contentOfFiles(content.originals);
    // One JSON object of name to password, joined with jsonb_each_text, checks every user in a
    // single query. A name that appears twice keeps its later password.
    QJsonObject passwords;
    for (const FolderUser &user : before.users)
        passwords.insert(user.name, user.password);
    QSet<QString> kept;
    for (const QList<Value> &row :
         connection
             .query("SELECT u.name FROM larendo.users u JOIN jsonb_each_text($1::jsonb) p ON p.key = u.name "
                    "WHERE larendo.password_matches(p.value, u.password_hash)",
                    {QString::fromUtf8(QJsonDocument(passwords).toJson(QJsonDocument::Compact))})
             .rows)
        kept.insert(*row[0]);
    // Users the server's hash does not match, or does not hold, get passwordKept false.
    for (FolderUser &user : content.users)
        user.passwordKept = kept.contains(user.name);
    // The administrator is checked the same way, from the first row of larendo.admin.
    content.adminPasswordKept =
        connection
            .query("SELECT larendo.password_matches($1, password_hash) FROM larendo.admin", {before.adminPassword})
            .text(0)
        == u't';
}

} // namespace

// The settings table is taken as the sign that the schema is already in place.
bool isInitialised(Connection &connection)
{
    return connection.query("SELECT to_regclass('larendo.settings') IS NOT NULL").text(0) == u't';
}

InitReport initialise(Connection &connection, const FolderContent &content, const InitSettings &settings)
{
    // Already set up: changed stays false and the lines stay empty, with no check made.
    InitReport report;
    if (isInitialised(connection))
        return report;
    // Checked before the transaction: an empty password, or one over kMaxPasswordLength (256)
    // characters, raises before the database is touched.
    if (settings.adminPassword.isEmpty() || settings.adminPassword.size() > kMaxPasswordLength)
        platform::raise(
            QStringLiteral("Пароль администратора сервера не задан или длиннее %1 символов").arg(kMaxPasswordLength));
    // The role is checked first, so a missing role raises before any schema is made.
    inTransaction(connection, [&] {
        requireClassRole(connection);
        createSchema(connection);
        importContent(connection, content, settings, report.lines);
    });
    report.changed = true;
    return report;
}

FolderContent readServer(Connection &connection)
{
    FolderContent content;
    inTransaction(connection, [&] {
        // One read-only snapshot: the users, grades and both logs are read as of the same moment.
        connection.runScript("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY");
        content.adminLogin = connection.query("SELECT login FROM larendo.admin").text(0);
        const Rows settings = connection.query("SELECT key, value FROM larendo.settings");
        for (const QList<Value> &row : settings.rows) {
            // Keys other than these three, time_zone among them, are not read back.
            if (row[0] == u"grades")
                content.course.grades = row[1] == u"best" ? quiz::GradePolicy::Best : quiz::GradePolicy::Last;
            else if (row[0] == u"runs")
                content.course.runsLimit = row[1]->toInt();
            else if (row[0] == u"log_path")
                content.testLogPath = *row[1];
        }
        for (const QList<Value> &row :
             connection.query("SELECT name, grades::text, runs::text FROM larendo.users ORDER BY id").rows) {
            // The password is left empty, as the folder's export expects.
            content.users.append({*row[0], {}, numbersOf<access::GradeArray>(*row[1]), numbersOf<RunCounts>(*row[2])});
        }
        for (const QList<Value> &row : connection.query("SELECT line FROM larendo.test_log ORDER BY id").rows)
            content.logLines << *row[0];
        for (const QList<Value> &row : connection.query("SELECT line FROM larendo.answers_log ORDER BY id").rows)
            content.answersLines << *row[0];
    });
    // Only the owner's role reads the keys; another one exports without the test files.
    try {
        // Read outside the snapshot, since this role may be refused the tests. Any failure clears
        // what was read so far and adds a note, so the export carries either all tests or none.
        const Rows tests = connection.query(
            "SELECT name, shuffle_questions, shuffle_answers, draw, minutes, review FROM larendo.tests ORDER BY name");
        for (const QList<Value> &t : tests.rows) {
            FolderTest test;
            test.name = t[0]->toLatin1();
            // Booleans come back as the text "t" or "f"; the review mode is cast from its number.
            test.content.settings = {t[1] == u"t", t[2] == u"t", t[3]->toInt(), t[4]->toInt(),
                                     static_cast<quiz::Review>(t[5]->toInt())};
            const Rows questions =
                connection.query("SELECT text, answers[1], answers[2], answers[3], answers[4], answers[5], correct "
                                 "FROM larendo.questions WHERE test = $1 ORDER BY number",
                                 {*t[0]});
            for (const QList<Value> &q : questions.rows)
                test.content.questions.append({*q[0], {*q[1], *q[2], *q[3], *q[4], *q[5]}, *q[6]});
            content.tests.append(test);
        }
    } catch (const platform::PlatformError &e) {
        content.tests.clear();
        content.notes << QStringLiteral("файлы тестов: %1").arg(e.message());
    }
    // The kept files are read first, because the password check compares against them.
    content.originals = keptFolderFiles(connection, content.notes);
    // Passwords are marked only when kept files exist. A failure leaves passwordKept at its
    // default.
    try {
        if (!content.originals.isEmpty())
            markKeptPasswords(connection, content);
    } catch (const platform::PlatformError &) {
        // A hash this check cannot read: those passwords are given anew, as the report says.
    }
    return content;
}

} // namespace larendo::server
