/*
 * Turns each class-server operation into one JSON post through the gateway and reads the reply
 * back into the program's own types. call posts an operation with its fields. adminCall adds the
 * admin password and raises on a throttled or wrong password before the reply is used. Readers are
 * lenient: missing fields read as zero, false or empty. The exception is a refusal name the client
 * does not know, which is raised. Settings, questions and 1-based number arrays are translated by
 * the helpers at the top.
 */
#include "client.h"

#include "platform/error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace larendo::server {

namespace {

// A fresh id for a request that must count once however often it is sent.
QString requestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Keys and operation names are plain Latin-1 text. In signIn and courseSettings, a local variable
// named s hides this helper once it is declared, so any s(...) call in those methods must come
// before that declaration.
QString s(const char *latin) { return QString::fromLatin1(latin); }

PasswordOutcome outcomeOf(const QJsonObject &reply)
{
    // Only "ok" and "wait" are recognised; any other status, or none, reads as Wrong. A wait
    // carries its seconds, 0 when absent.
    const QString status = reply.value(u"status").toString();
    if (status == u"ok")
        return {PasswordCheck::Accepted, 0};
    if (status == u"wait")
        return {PasswordCheck::Wait, reply.value(u"seconds").toInt()};
    return {PasswordCheck::Wrong, 0};
}

template <typename Array>
Array numbersOf(const QJsonValue &value)
{
    // The arrays are 1-based by test number: list[0] goes to slot 1 and slot 0 stays zero. An
    // array of N slots keeps at most N-1 items and drops the rest. With grades [5, 4], slots 1 and
    // 2 hold 5 and 4 and the others hold 0.
    Array numbers{};
    const QJsonArray list = value.toArray();
    for (qsizetype i = 0; i < list.size() && i + 1 < qsizetype(numbers.size()); ++i)
        numbers[size_t(i + 1)] = static_cast<typename Array::value_type>(list[i].toInt());
    return numbers;
}

QStringList stringsOf(const QJsonValue &value)
{
    QStringList strings;
    for (const QJsonValue &v : value.toArray())
        strings.append(v.toString());
    return strings;
}

// Lines sent as one text; null for none.
QStringList linesOf(const QJsonValue &value)
{
    // Split keeps empty parts, so a trailing newline gives an empty last line.
    return value.isString() ? value.toString().split(u'\n') : QStringList();
}

std::optional<int> optionalInt(const QJsonValue &value)
{
    // Only a JSON number counts, which keeps "no value" apart from 0.
    return value.isDouble() ? std::optional<int>(value.toInt()) : std::nullopt;
}

access::Refusal refusalNamed(const QString &name)
{
    using access::Refusal;
    // Each name here spells an access::Refusal enumerator, and a reply's refusal text is looked up
    // in this table.
    static const QList<std::pair<QString, Refusal>> kNames = {
        {QStringLiteral("None"), Refusal::None},
        {QStringLiteral("EmptyName"), Refusal::EmptyName},
        {QStringLiteral("BlankAtEdge"), Refusal::BlankAtEdge},
        {QStringLiteral("ForbiddenCharacter"), Refusal::ForbiddenCharacter},
        {QStringLiteral("ControlCharacter"), Refusal::ControlCharacter},
        {QStringLiteral("UnencodableCharacter"), Refusal::UnencodableCharacter},
        {QStringLiteral("TooLong"), Refusal::TooLong},
        {QStringLiteral("AdministratorName"), Refusal::AdministratorName},
        {QStringLiteral("EmptyPassword"), Refusal::EmptyPassword},
        {QStringLiteral("AlreadyRegistered"), Refusal::AlreadyRegistered},
        {QStringLiteral("RegistrationClosed"), Refusal::RegistrationClosed},
        {QStringLiteral("MixedScripts"), Refusal::MixedScripts},
        {QStringLiteral("PasswordTooLong"), Refusal::PasswordTooLong},
    };
    for (const auto &[n, refusal] : kNames) {
        if (n == name)
            return refusal;
    }
    // A name outside the table is handed to platform::raise. That includes the empty text of a
    // reply without the field, so a register reply must name a refusal, "None" on success.
    platform::raise(QStringLiteral("Сервер класса ответил непонятно: %1").arg(name));
}

access::Management managementOf(const QJsonObject &reply)
{
    // Any other value, or none, reads as NotRegistered.
    const QString m = reply.value(u"management").toString();
    if (m == u"Done")
        return access::Management::Done;
    if (m == u"AdminLogin")
        return access::Management::AdminLogin;
    if (m == u"EmptyPassword")
        return access::Management::EmptyPassword;
    return access::Management::NotRegistered;
}

quiz::TestSettings settingsOf(const QJsonObject &json)
{
    // Absent fields read as false or 0, which gives the settings of a test that has none.
    quiz::TestSettings s;
    s.shuffleQuestions = json.value(u"shuffle_questions").toBool();
    s.shuffleAnswers = json.value(u"shuffle_answers").toBool();
    s.draw = json.value(u"draw").toInt();
    s.minutes = json.value(u"minutes").toInt();
    s.review = static_cast<quiz::Review>(json.value(u"review").toInt());
    return s;
}

} // namespace

QJsonObject settingsJson(const quiz::TestSettings &settings)
{
    // Writes the same five fields that settingsOf reads, with review sent as its enumerator's
    // number.
    return {{QStringLiteral("shuffle_questions"), settings.shuffleQuestions},
            {QStringLiteral("shuffle_answers"), settings.shuffleAnswers},
            {QStringLiteral("draw"), settings.draw},
            {QStringLiteral("minutes"), settings.minutes},
            {QStringLiteral("review"), static_cast<int>(settings.review)}};
}

QJsonArray questionsJson(const QList<TestQuestion> &questions)
{
    QJsonArray list;
    for (const TestQuestion &q : questions) {
        QJsonArray answers;
        for (const QString &a : q.answers)
            answers.append(a);
        list.append(QJsonObject{{QStringLiteral("text"), q.text},
                                {QStringLiteral("answers"), answers},
                                {QStringLiteral("correct"), q.correct}});
    }
    return list;
}

void raiseIfAdminRefused(const QJsonObject &reply)
{
    const PasswordOutcome outcome = outcomeOf(reply);
    // Only a wait or an explicit wrong_password raises. outcomeOf's Wrong is not used for this,
    // since ordinary data replies carry no status and would read as Wrong.
    if (reply.contains(u"status") && outcome.status == PasswordCheck::Wait)
        platform::raise(QStringLiteral("Слишком много неверных паролей администратора подряд: "
                                       "следующая попытка через %1 с")
                            .arg(outcome.waitSeconds));
    if (reply.value(u"status").toString() == u"wrong_password")
        platform::raise(QStringLiteral("Неверный пароль администратора"));
}

ClassServer::ClassServer(const QString &server, GatewayLimits limits) : gateway_(server, limits) {}

QJsonObject ClassServer::call(const QString &op, const QJsonObject &fields)
{
    // QJsonDocument::object() gives an empty object for a reply that is an array, which is why
    // userNames posts directly.
    return gateway_.post(op, fields).object();
}

QJsonObject ClassServer::adminCall(const QString &op, const QString &adminPassword, QJsonObject fields)
{
    // The password is sent as field admin and replaces any field of that name the caller passed.
    fields.insert(s("admin"), adminPassword);
    const QJsonObject reply = call(op, fields);
    raiseIfAdminRefused(reply);
    return reply;
}

access::NewUserCheck ClassServer::registerUser(const QString &name, const QString &password)
{
    // The request id is made once per call, so a repeated send of this same registration carries
    // the same id and the server can count it once.
    const QJsonObject reply =
        call(s("register_user"), {{s("name"), name}, {s("password"), password}, {s("request"), requestId()}});
    return access::NewUserCheck(refusalNamed(reply.value(u"refusal").toString()), reply.value(u"character").toString(),
                                reply.value(u"in_password").toBool());
}

PasswordOutcome ClassServer::removeUser(const QString &name, const QString &password)
{
    return outcomeOf(call(s("remove_user"), {{s("name"), name}, {s("password"), password}}));
}

SignIn ClassServer::signIn(const QString &name, const QString &password)
{
    const QJsonObject reply = call(s("sign_in"), {{s("name"), name}, {s("password"), password}});
    SignIn s;
    s.outcome = outcomeOf(reply);
    s.ticket = reply.value(u"ticket").toString();
    s.name = reply.value(u"name").toString();
    // Grades and run counts are both 1-based arrays filled by numbersOf.
    s.grades = numbersOf<access::GradeArray>(reply.value(u"grades"));
    s.runs = numbersOf<RunCounts>(reply.value(u"runs"));
    return s;
}

void ClassServer::signOut(const QString &ticket) { call(s("sign_out"), {{s("ticket"), ticket}}); }

void ClassServer::heartbeat(const QString &ticket) { call(s("heartbeat"), {{s("ticket"), ticket}}); }

QStringList ClassServer::userNames() { return stringsOf(gateway_.post(s("user_names"), {}).array()); }

bool ClassServer::registrationOpen()
{
    // The string "closed" closes registration and any other string opens it. A boolean is taken as
    // is, and an absent field or any other type reads as open.
    const QJsonValue open = call(s("course_settings")).value(u"registration");
    if (open.isString())
        return open.toString() != u"closed";
    return open.toBool(true); // a server that cannot close it keeps it open
}

quiz::CourseSettings ClassServer::courseSettings()
{
    const QJsonObject reply = call(s("course_settings"));
    quiz::CourseSettings s;
    // Only "best" selects Best; anything else, including an absent field, is Last. An absent runs
    // field reads as 0.
    s.grades = reply.value(u"grades").toString() == u"best" ? quiz::GradePolicy::Best : quiz::GradePolicy::Last;
    s.runsLimit = reply.value(u"runs").toInt();
    return s;
}

access::GradeArray ClassServer::grades(const QString &ticket)
{
    return numbersOf<access::GradeArray>(call(s("my_grades"), {{s("ticket"), ticket}}).value(u"grades"));
}

RunStart ClassServer::beginRun(const QString &ticket, const QByteArray &testName)
{
    const QJsonObject reply =
        call(s("begin_run"),
             {{s("ticket"), ticket}, {s("test"), QString::fromLatin1(testName)}, {s("request"), requestId()}});
    RunStart start;
    // The run key pairs the sign-in ticket with the server's run id, and both are sent again with
    // answer, secondsLeft and finishRun.
    start.key = {ticket, reply.value(u"run").toString()};
    // The test name the server reports is kept rather than the one asked for, turned back into
    // Latin-1 bytes.
    start.testName = reply.value(u"test").toString().toLatin1();
    start.settings = settingsOf(reply.value(u"settings").toObject());
    start.secondsLeft = optionalInt(reply.value(u"seconds_left"));
    const QJsonArray questions = reply.value(u"questions").toArray();
    for (qsizetype k = 0; k < questions.size(); ++k) {
        const QJsonObject q = questions[k].toObject();
        quiz::ShownQuestion shown;
        // Captions number questions in reply order, so the third of twelve reads "Вопрос 3 из 12".
        // At most five answers are kept; places past the reply's answers stay empty and are
        // therefore not shown.
        shown.caption = QStringLiteral("Вопрос %1 из %2").arg(k + 1).arg(questions.size());
        shown.text = q.value(u"text").toString();
        const QJsonArray answers = q.value(u"answers").toArray();
        for (qsizetype p = 0; p < 5 && p < answers.size(); ++p)
            shown.answers[size_t(p)] = answers[p].toString();
        start.questions.append(shown);
    }
    return start;
}

Answered ClassServer::answer(const RunKey &run, int question, int position)
{
    const QJsonObject reply =
        call(s("answer"),
             {{s("ticket"), run.ticket}, {s("run"), run.run}, {s("question"), question}, {s("position"), position}});
    return {reply.value(u"finished").toBool(), reply.value(u"time_up").toBool()};
}

std::optional<int> ClassServer::secondsLeft(const RunKey &run)
{
    return optionalInt(
        call(s("seconds_left"), {{s("ticket"), run.ticket}, {s("run"), run.run}}).value(u"seconds_left"));
}

quiz::Finished ClassServer::finishRun(const RunKey &run)
{
    const QJsonObject reply = call(s("finish_run"), {{s("ticket"), run.ticket}, {s("run"), run.run}});
    quiz::Finished f;
    f.result.testName = reply.value(u"test").toString().toLatin1();
    f.result.correct = reply.value(u"correct").toInt();
    f.result.total = reply.value(u"total").toInt();
    f.result.grade = reply.value(u"grade").toInt();
    for (const QJsonValue &w : reply.value(u"wrong").toArray())
        f.result.wrongQuestions.append(w.toInt());
    // An absent wrong_told field reads as true.
    f.result.wrongTold = reply.value(u"wrong_told").toBool(true);
    // ending is cast from its number: 0 Answered, 1 TimeUp, 2 Left.
    f.ending = static_cast<quiz::Ending>(reply.value(u"ending").toInt());
    f.storedGrade = reply.value(u"stored_grade").toInt();
    f.policy = reply.value(u"policy").toString() == u"best" ? quiz::GradePolicy::Best : quiz::GradePolicy::Last;
    for (const QJsonValue &v : reply.value(u"review").toArray()) {
        const QJsonObject item = v.toObject();
        quiz::ReviewItem r;
        r.heading = QStringLiteral("Вопрос %1").arg(item.value(u"position").toInt());
        r.question = item.value(u"question").toString();
        // A chosen value that is not a string (null or absent) means no answer was given. The
        // correct answer is filled only when the reply sends it as a string.
        r.chosen = item.value(u"chosen").isString()
                       ? QStringLiteral("Ваш ответ: %1").arg(item.value(u"chosen").toString())
                       : QStringLiteral("Ответ не дан.");
        if (item.value(u"correct").isString())
            r.correct = QStringLiteral("Правильный ответ: %1").arg(item.value(u"correct").toString());
        f.review.append(r);
    }
    return f;
}

PasswordOutcome ClassServer::adminSignIn(const QString &login, const QString &password)
{
    return outcomeOf(call(s("admin_sign_in"), {{s("login"), login}, {s("password"), password}}));
}

QStringList ClassServer::testLogLines(const QString &adminPassword)
{
    // Both logs arrive as one text and are split into lines. adminCall has already raised on a
    // refused password.
    return linesOf(adminCall(s("test_log"), adminPassword).value(u"lines"));
}

QStringList ClassServer::answersLines(const QString &adminPassword)
{
    return linesOf(adminCall(s("answers_log"), adminPassword).value(u"lines"));
}

admin::GradeSheet ClassServer::gradeSheet(const QString &adminPassword, const QList<int> &tests)
{
    const QJsonObject reply = adminCall(s("grade_sheet"), adminPassword);
    admin::GradeSheet sheet;
    sheet.tests = tests;
    // Sums are long long, so adding many grades cannot overflow int.
    QList<long long> sums(tests.size(), 0);
    QList<int> counts(tests.size(), 0);
    for (const QJsonValue &v : reply.value(u"rows").toArray()) {
        const QJsonArray row = v.toArray();
        // row[0] holds the name and row[1] the 1-based grade array.
        const access::GradeArray grades = numbersOf<access::GradeArray>(row.at(1));
        admin::GradeRow r;
        r.name = row.at(0).toString();
        for (qsizetype t = 0; t < tests.size(); ++t) {
            const int n = tests[t];
            // Only tests 1 ... 12 index the array; any other test number shows as admin::kNotTaken
            // in every row.
            const int grade = n >= 1 && n <= 12 ? grades[size_t(n)] : admin::kNotTaken;
            r.grades.append(grade);
            // Means count only grades other than kNotTaken: 4 and 5 with one kNotTaken give 4.5,
            // and a column with none gives no mean.
            if (grade != admin::kNotTaken) {
                sums[t] += grade;
                ++counts[t];
            }
        }
        sheet.rows.append(r);
    }
    for (qsizetype t = 0; t < tests.size(); ++t)
        sheet.means.append(counts[t] ? std::optional<double>(double(sums[t]) / counts[t]) : std::nullopt);
    return sheet;
}

access::Management ClassServer::resetPassword(const QString &adminPassword, const QString &name,
                                              const QString &newPassword)
{
    return managementOf(
        adminCall(s("reset_password"), adminPassword, {{s("name"), name}, {s("password"), newPassword}}));
}

access::Management ClassServer::removeAsTeacher(const QString &adminPassword, const QString &name)
{
    return managementOf(adminCall(s("remove_as_teacher"), adminPassword, {{s("name"), name}}));
}

AdminAccount ClassServer::adminSettings(const QString &adminPassword)
{
    const QJsonObject reply = adminCall(s("admin_settings"), adminPassword);
    return {reply.value(u"login").toString(), reply.value(u"log_path").toString()};
}

void ClassServer::setAdminSettings(const QString &adminPassword, const AdminAccount &account,
                                   const QString &newPassword)
{
    adminCall(s("set_admin_settings"), adminPassword,
              {{s("login"), account.login}, {s("password"), newPassword}, {s("log_path"), account.testLogPath}});
}

void ClassServer::setCourseSettings(const QString &adminPassword, const quiz::CourseSettings &settings)
{
    // The policy is sent as "best" or "last", the same strings courseSettings reads back.
    adminCall(s("set_course_settings"), adminPassword,
              {{s("grades"), settings.grades == quiz::GradePolicy::Best ? s("best") : s("last")},
               {s("runs"), settings.runsLimit}});
}

void ClassServer::installTest(const QString &adminPassword, const QByteArray &testName, const TestContent &test)
{
    // The test goes out in the JSON shapes that settingsJson and questionsJson build.
    adminCall(s("install_test"), adminPassword,
              {{s("name"), QString::fromLatin1(testName)},
               {s("settings"), settingsJson(test.settings)},
               {s("questions"), questionsJson(test.questions)}});
}

QList<int> ClassServer::testKey(const QString &adminPassword, const QByteArray &testName)
{
    QList<int> key;
    const QJsonObject reply = adminCall(s("test_key"), adminPassword, {{s("test"), QString::fromLatin1(testName)}});
    for (const QJsonValue &v : reply.value(u"correct").toArray())
        key.append(v.toInt());
    return key;
}

ClassNow ClassServer::classNow(const QString &adminPassword)
{
    const QJsonObject reply = adminCall(s("class_now"), adminPassword);
    ClassNow now;
    now.signedIn = stringsOf(reply.value(u"signed_in"));
    for (const QJsonValue &v : reply.value(u"open").toArray()) {
        const QJsonObject o = v.toObject();
        // Each open run gives the question reached, the total, and the seconds left when the reply
        // sends a number. Each finished run gives its grade.
        now.open.append({o.value(u"name").toString(), o.value(u"test").toString(), o.value(u"question").toInt(),
                         o.value(u"total").toInt(), optionalInt(o.value(u"seconds_left"))});
    }
    for (const QJsonValue &v : reply.value(u"finished").toArray()) {
        const QJsonObject o = v.toObject();
        now.finished.append({o.value(u"name").toString(), o.value(u"test").toString(), o.value(u"grade").toInt()});
    }
    return now;
}

void ClassServer::setRegistration(const QString &adminPassword, bool open)
{
    adminCall(s("set_registration"), adminPassword, {{s("open"), open}});
}

QList<admin::ImportedStudent> ClassServer::importClass(const QString &adminPassword,
                                                       const QList<admin::ClassListRow> &rows)
{
    QJsonArray list;
    for (const admin::ClassListRow &row : rows)
        list.append(QJsonArray{row.name, row.password});
    const QJsonObject reply = adminCall(s("import_class"), adminPassword, {{s("rows"), list}});
    QList<admin::ImportedStudent> results;
    for (const QJsonValue &v : reply.value(u"results").toArray()) {
        const QJsonObject r = v.toObject();
        results.append({r.value(u"name").toString(),
                        access::NewUserCheck(refusalNamed(r.value(u"refusal").toString()),
                                             r.value(u"character").toString(), r.value(u"in_password").toBool())});
    }
    return results;
}

} // namespace larendo::server
