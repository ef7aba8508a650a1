#include "client.h"

#include "platform/error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace larendo::server {

namespace {

QJsonObject parsed(const Rows &rows) { return QJsonDocument::fromJson(rows.text(0).toUtf8()).object(); }

// A request's id: a retry of it is taken once.
QString requestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

PasswordOutcome outcomeOf(const QJsonObject &reply)
{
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
    return value.isString() ? value.toString().split(u'\n') : QStringList();
}

std::optional<int> optionalInt(const QJsonValue &value)
{
    return value.isDouble() ? std::optional<int>(value.toInt()) : std::nullopt;
}

access::Refusal refusalNamed(const QString &name)
{
    using access::Refusal;
    // Refusals only the server makes, which the folder's registration has no value for.
    if (name == u"RegistrationClosed")
        platform::raise(QStringLiteral("Регистрация закрыта преподавателем: обратитесь к нему."));
    if (name == u"MixedScripts")
        platform::raise(QStringLiteral("Имя пользователя не может смешивать латинские и русские буквы."));
    if (name == u"PasswordTooLong")
        platform::raise(QStringLiteral("Пароль слишком длинный: допускается не более 256 символов."));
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
    };
    for (const auto &[n, refusal] : kNames) {
        if (n == name)
            return refusal;
    }
    platform::raise(QStringLiteral("Сервер класса ответил непонятно: %1").arg(name));
}

access::Management managementOf(const QJsonObject &reply)
{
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

ClassServer::ClassServer(const QString &conninfo) : connection_(conninfo) {}

QJsonObject ClassServer::call(const char *sql, const QList<Value> &params)
{
    return parsed(connection_.query(sql, params));
}

QJsonObject ClassServer::adminCall(const char *sql, const QList<Value> &params)
{
    const QJsonObject reply = call(sql, params);
    const PasswordOutcome outcome = outcomeOf(reply);
    if (reply.contains(u"status") && outcome.status == PasswordCheck::Wait)
        platform::raise(QStringLiteral("Слишком много неверных паролей администратора подряд: "
                                       "следующая попытка через %1 с")
                            .arg(outcome.waitSeconds));
    if (reply.value(u"status").toString() == u"wrong_password")
        platform::raise(QStringLiteral("Неверный пароль администратора"));
    return reply;
}

access::NewUserCheck ClassServer::registerUser(const QString &name, const QString &password)
{
    const QJsonObject reply = call("SELECT larendo.register_user($1, $2, $3)", {name, password, requestId()});
    return access::NewUserCheck(refusalNamed(reply.value(u"refusal").toString()), reply.value(u"character").toString(),
                                reply.value(u"in_password").toBool());
}

PasswordOutcome ClassServer::removeUser(const QString &name, const QString &password)
{
    return outcomeOf(call("SELECT larendo.remove_user($1, $2)", {name, password}));
}

SignIn ClassServer::signIn(const QString &name, const QString &password)
{
    const QJsonObject reply = call("SELECT larendo.sign_in($1, $2)", {name, password});
    SignIn s;
    s.outcome = outcomeOf(reply);
    s.ticket = reply.value(u"ticket").toString();
    s.name = reply.value(u"name").toString();
    s.grades = numbersOf<access::GradeArray>(reply.value(u"grades"));
    s.runs = numbersOf<RunCounts>(reply.value(u"runs"));
    return s;
}

void ClassServer::signOut(const QString &ticket) { call("SELECT larendo.sign_out($1)", {ticket}); }

QStringList ClassServer::userNames()
{
    return stringsOf(
        QJsonDocument::fromJson(connection_.query("SELECT larendo.user_names()").text(0).toUtf8()).array());
}

quiz::CourseSettings ClassServer::courseSettings()
{
    const QJsonObject reply = call("SELECT larendo.course_settings()", {});
    quiz::CourseSettings s;
    s.grades = reply.value(u"grades").toString() == u"best" ? quiz::GradePolicy::Best : quiz::GradePolicy::Last;
    s.runsLimit = reply.value(u"runs").toInt();
    return s;
}

access::GradeArray ClassServer::grades(const QString &ticket)
{
    return numbersOf<access::GradeArray>(call("SELECT larendo.my_grades($1)", {ticket}).value(u"grades"));
}

RunStart ClassServer::beginRun(const QString &ticket, const QByteArray &testName)
{
    const QJsonObject reply =
        call("SELECT larendo.begin_run($1, $2, $3)", {ticket, QString::fromLatin1(testName), requestId()});
    RunStart start;
    start.key = {ticket, reply.value(u"run").toString()};
    answered_[start.key.run] = 0;
    start.testName = reply.value(u"test").toString().toLatin1();
    start.settings = settingsOf(reply.value(u"settings").toObject());
    start.secondsLeft = optionalInt(reply.value(u"seconds_left"));
    const QJsonArray questions = reply.value(u"questions").toArray();
    for (qsizetype k = 0; k < questions.size(); ++k) {
        const QJsonObject q = questions[k].toObject();
        quiz::ShownQuestion shown;
        shown.caption = QStringLiteral("Вопрос %1 из %2").arg(k + 1).arg(questions.size());
        shown.text = q.value(u"text").toString();
        const QJsonArray answers = q.value(u"answers").toArray();
        for (qsizetype p = 0; p < 5 && p < answers.size(); ++p)
            shown.answers[size_t(p)] = answers[p].toString();
        start.questions.append(shown);
    }
    return start;
}

Answered ClassServer::answer(const RunKey &run, int position)
{
    int &answered = answered_[run.run];
    const QJsonObject reply = call("SELECT larendo.answer($1, $2, $3, $4)",
                                   {run.ticket, run.run, QString::number(answered + 1), QString::number(position)});
    const Answered result{reply.value(u"finished").toBool(), reply.value(u"time_up").toBool()};
    if (!result.timeUp)
        ++answered;
    return result;
}

std::optional<int> ClassServer::secondsLeft(const RunKey &run)
{
    return optionalInt(call("SELECT larendo.seconds_left($1, $2)", {run.ticket, run.run}).value(u"seconds_left"));
}

quiz::Finished ClassServer::finishRun(const RunKey &run)
{
    const QJsonObject reply = call("SELECT larendo.finish_run($1, $2)", {run.ticket, run.run});
    quiz::Finished f;
    f.result.testName = reply.value(u"test").toString().toLatin1();
    f.result.correct = reply.value(u"correct").toInt();
    f.result.total = reply.value(u"total").toInt();
    f.result.grade = reply.value(u"grade").toInt();
    for (const QJsonValue &w : reply.value(u"wrong").toArray())
        f.result.wrongQuestions.append(w.toInt());
    f.result.wrongTold = reply.value(u"wrong_told").toBool(true);
    f.ending = static_cast<quiz::Ending>(reply.value(u"ending").toInt());
    f.storedGrade = reply.value(u"stored_grade").toInt();
    f.policy = reply.value(u"policy").toString() == u"best" ? quiz::GradePolicy::Best : quiz::GradePolicy::Last;
    for (const QJsonValue &v : reply.value(u"review").toArray()) {
        const QJsonObject item = v.toObject();
        quiz::ReviewItem r;
        r.heading = QStringLiteral("Вопрос %1").arg(item.value(u"position").toInt());
        r.question = item.value(u"question").toString();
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
    return outcomeOf(call("SELECT larendo.admin_sign_in($1, $2)", {login, password}));
}

QStringList ClassServer::testLogLines(const QString &adminPassword)
{
    return linesOf(adminCall("SELECT larendo.test_log($1)", {adminPassword}).value(u"lines"));
}

QStringList ClassServer::answersLines(const QString &adminPassword)
{
    return linesOf(adminCall("SELECT larendo.answers_log($1)", {adminPassword}).value(u"lines"));
}

admin::GradeSheet ClassServer::gradeSheet(const QString &adminPassword, const QList<int> &tests)
{
    const QJsonObject reply = adminCall("SELECT larendo.grade_sheet($1)", {adminPassword});
    admin::GradeSheet sheet;
    sheet.tests = tests;
    QList<long long> sums(tests.size(), 0);
    QList<int> counts(tests.size(), 0);
    for (const QJsonValue &v : reply.value(u"rows").toArray()) {
        const QJsonArray row = v.toArray();
        const access::GradeArray grades = numbersOf<access::GradeArray>(row.at(1));
        admin::GradeRow r;
        r.name = row.at(0).toString();
        for (qsizetype t = 0; t < tests.size(); ++t) {
            const int n = tests[t];
            const int grade = n >= 1 && n <= 12 ? grades[size_t(n)] : admin::kNotTaken;
            r.grades.append(grade);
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
    return managementOf(adminCall("SELECT larendo.reset_password($1, $2, $3)", {adminPassword, name, newPassword}));
}

access::Management ClassServer::removeAsTeacher(const QString &adminPassword, const QString &name)
{
    return managementOf(adminCall("SELECT larendo.remove_as_teacher($1, $2)", {adminPassword, name}));
}

AdminAccount ClassServer::adminSettings(const QString &adminPassword)
{
    const QJsonObject reply = adminCall("SELECT larendo.admin_settings($1)", {adminPassword});
    return {reply.value(u"login").toString(), reply.value(u"log_path").toString()};
}

void ClassServer::setAdminSettings(const QString &adminPassword, const AdminAccount &account,
                                   const QString &newPassword)
{
    adminCall("SELECT larendo.set_admin_settings($1, $2, $3, $4)",
              {adminPassword, account.login, newPassword, account.testLogPath});
}

void ClassServer::setCourseSettings(const QString &adminPassword, const quiz::CourseSettings &settings)
{
    adminCall("SELECT larendo.set_course_settings($1, $2, $3)",
              {adminPassword,
               settings.grades == quiz::GradePolicy::Best ? QStringLiteral("best") : QStringLiteral("last"),
               QString::number(settings.runsLimit)});
}

void ClassServer::installTest(const QString &adminPassword, const QByteArray &testName, const TestContent &test)
{
    adminCall("SELECT larendo.install_test($1, $2, $3, $4)",
              {adminPassword, QString::fromLatin1(testName),
               QString::fromUtf8(QJsonDocument(settingsJson(test.settings)).toJson(QJsonDocument::Compact)),
               QString::fromUtf8(QJsonDocument(questionsJson(test.questions)).toJson(QJsonDocument::Compact))});
}

QList<int> ClassServer::testKey(const QString &adminPassword, const QByteArray &testName)
{
    QList<int> key;
    const QJsonObject reply =
        adminCall("SELECT larendo.test_key($1, $2)", {adminPassword, QString::fromLatin1(testName)});
    for (const QJsonValue &v : reply.value(u"correct").toArray())
        key.append(v.toInt());
    return key;
}

ClassNow ClassServer::classNow(const QString &adminPassword)
{
    const QJsonObject reply = adminCall("SELECT larendo.class_now($1)", {adminPassword});
    ClassNow now;
    now.signedIn = stringsOf(reply.value(u"signed_in"));
    for (const QJsonValue &v : reply.value(u"open").toArray()) {
        const QJsonObject o = v.toObject();
        now.open.append({o.value(u"name").toString(), o.value(u"test").toString(), o.value(u"question").toInt(),
                         o.value(u"total").toInt(), optionalInt(o.value(u"seconds_left"))});
    }
    for (const QJsonValue &v : reply.value(u"finished").toArray()) {
        const QJsonObject o = v.toObject();
        now.finished.append({o.value(u"name").toString(), o.value(u"test").toString(), o.value(u"grade").toInt()});
    }
    return now;
}

} // namespace larendo::server
