#include "serverstore.h"

#include "folderimport.h"

#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/error.h"
#include "quiz/answerlog.h"
#include "quiz/grading.h"

#include <algorithm>

namespace larendo::server {

namespace {

QString text(const QByteArray &ansi) { return platform::fromAnsi(ansi); }

[[noreturn]] void raiseWait(const PasswordOutcome &outcome)
{
    platform::raise(
        QStringLiteral("Слишком много неверных паролей подряд. Попробуйте снова через %1 с.").arg(outcome.waitSeconds));
}

// A run on the server: the questions came without the key; each answer goes
// to the server, which grades, keeps the time and records the run.
class ServerRun : public session::StoreRun {
public:
    ServerRun(ClassServer &server, RunStart start)
        : server_(server), start_(std::move(start)),
          limit_(start_.secondsLeft ? quiz::TimeLimit::secondsFromNow(*start_.secondsLeft) : quiz::TimeLimit(0))
    {
    }

    quiz::ShownQuestion shown() const override
    {
        return shown_ < start_.questions.size() ? start_.questions[shown_] : quiz::ShownQuestion{};
    }

    bool hasAnswerAt(int position) const override
    {
        return position >= 1 && position <= 5 && !shown().answers[size_t(position - 1)].isEmpty();
    }

    quiz::TimeLimit &limit() override { return limit_; }

    std::optional<quiz::Ending> answer(int position) override
    {
        const Answered answered = server_.answer(start_.key, int(shown_) + 1, position);
        if (answered.timeUp)
            return quiz::Ending::TimeUp; // by the server's clock, whatever this one shows
        ++shown_;
        if (answered.finished)
            return quiz::Ending::Answered;
        return std::nullopt;
    }

    quiz::Finished finish(quiz::Ending ending) override
    {
        quiz::Finished f = server_.finishRun(start_.key);
        if (f.ending != quiz::Ending::TimeUp)
            f.ending = ending;
        f.at = platform::now();
        return f;
    }

    // Left unfinished: the server ends it with the time, or when it is swept.
    void drop() override {}

private:
    ClassServer &server_;
    RunStart start_;
    qsizetype shown_ = 0;
    quiz::TimeLimit limit_;
};

// The class as the server tells it. A long poll on a connection of its own
// (the gateway's class_wait) answers as soon as the class changed, or after
// a while with nothing new, and is sent again at once; a gateway away is
// asked again with growing pauses. The class itself is read on demand.
class ServerClassWatch : public session::ClassWatch {
public:
    ServerClassWatch(const QString &address, GatewayLimits limits, QString adminPassword)
        : server_(address, limits), adminPassword_(std::move(adminPassword)), poll_(server_.gateway().address())
    {
        connect(&poll_, &GatewayPost::answered, this, [this](const GatewayReply &reply) { answered(reply); });
        connect(&poll_, &GatewayPost::failed, this,
                [this](const QString &reason, bool wrongCertificate) { lost(reason, wrongCertificate); });
        again_.setSingleShot(true);
        connect(&again_, &QTimer::timeout, this, [this] { ask(); });
        ask();
    }

    session::ClassNow now() override { return server_.classNow(adminPassword_); }

private:
    // The gateway answers within 25 s when nothing happens: a reply later than this is not coming.
    static constexpr milliseconds kPollLimit{40000};

    void ask()
    {
        poll_.post(QStringLiteral("class_wait"),
                   {{QStringLiteral("admin"), adminPassword_}, {QStringLiteral("after"), seq_}}, kPollLimit);
    }

    void answered(const GatewayReply &reply)
    {
        // The gateway away from its database, or too busy with this computer: asked again after a pause.
        if (isTransient(reply.status) || reply.status == 429) {
            const QString error = QJsonDocument::fromJson(reply.body).object().value(u"error").toString();
            lost(error.isEmpty() ? QStringLiteral("код %1").arg(reply.status) : error, false);
            return;
        }
        QJsonObject answer;
        try {
            answer = replyJson(QStringLiteral("class_wait"), reply).object();
            raiseIfAdminRefused(answer);
        } catch (const platform::PlatformError &e) {
            // Asked again, a password no longer right would count against the administrator.
            Q_EMIT problem(e.message() + QStringLiteral(". Закройте окно и откройте его снова."));
            return;
        }
        const qint64 seq = answer.value(u"seq").toInteger(-1);
        const bool recovered = std::exchange(away_, false);
        pause_ = kFirstPause;
        if (recovered)
            Q_EMIT problem({});
        // A gateway started anew counts from 0 again: any other number is news.
        const bool news = seq != seq_ || recovered;
        seq_ = seq;
        ask();
        if (news)
            Q_EMIT changed();
    }

    void lost(const QString &reason, bool wrongCertificate)
    {
        away_ = true;
        seq_ = -1; // a gateway started anew counts on its own: the first answer then comes at once
        if (wrongCertificate) {
            Q_EMIT problem(reason);
            return;
        }
        Q_EMIT problem(QStringLiteral("Сервер класса недоступен: %1. Связь восстанавливается…").arg(reason));
        again_.start(pause_);
        pause_ = std::min(pause_ * 2, milliseconds(10000));
    }

    static constexpr milliseconds kFirstPause{500};

    ClassServer server_;
    QString adminPassword_;
    GatewayPost poll_;
    QTimer again_;
    milliseconds pause_ = kFirstPause;
    qint64 seq_ = -1; // none yet: the first answer comes at once
    bool away_ = false;
};

// At start, what cannot be reached is said within this.
constexpr milliseconds kStartRetrying{15000};

} // namespace

ServerStore::ServerStore(const QString &server, GatewayLimits limits)
    : address_(server), limits_(limits), server_(server, limits)
{
    server_.gateway().open(std::min(limits.retrying, kStartRetrying));
    heartbeat_.setInterval(kHeartbeat);
    QObject::connect(&heartbeat_, &QTimer::timeout, [this] { beat(); });
}

ServerStore::~ServerStore() = default;

void ServerStore::beat()
{
    if (ticket_.isEmpty())
        return;
    if (!beat_)
        beat_ = std::make_unique<GatewayPost>(server_.gateway().address());
    // A beat lost is made good by the next: nothing is said.
    beat_->post(QStringLiteral("heartbeat"), {{QStringLiteral("ticket"), ticket_}},
                std::max(milliseconds(heartbeat_.interval()), milliseconds(5000)));
}

const QString &ServerStore::adminPassword() const
{
    if (!adminPassword_)
        platform::raise(QStringLiteral("Это может только администратор."));
    return *adminPassword_;
}

QList<QByteArray> ServerStore::registeredUsers()
{
    QList<QByteArray> names;
    for (const QString &name : server_.userNames())
        names.append(platform::toAnsi(name));
    return names;
}

access::RegistrationResult ServerStore::registerUser(const QByteArray &name, const QByteArray &password)
{
    const access::NewUserCheck check = server_.registerUser(text(name), text(password));
    if (check.refusal == access::Refusal::AlreadyRegistered)
        return {access::Registration::AlreadyRegistered, {}};
    if (!check.ok()) // what only the server knows: the administrator's name
        platform::raise(access::refusalText(check));
    return {access::Registration::Registered, registeredUsers()};
}

access::RemovalResult ServerStore::removeUser(const QByteArray &name, const QByteArray &password)
{
    const PasswordOutcome outcome = server_.removeUser(text(name), text(password));
    if (outcome.status == PasswordCheck::Wait)
        raiseWait(outcome);
    if (outcome.status == PasswordCheck::Wrong)
        return {access::Removal::WrongPassword, {}};
    return {access::Removal::Removed, registeredUsers()};
}

std::optional<access::UserRecord> ServerStore::signIn(const QByteArray &name, const QByteArray &typed)
{
    const SignIn s = server_.signIn(text(name), text(typed));
    if (s.outcome.status == PasswordCheck::Wait)
        raiseWait(s.outcome);
    if (s.outcome.status != PasswordCheck::Accepted)
        return std::nullopt;
    if (!ticket_.isEmpty() && ticket_ != s.ticket)
        server_.signOut(ticket_);
    ticket_ = s.ticket;
    user_ = name;
    heartbeat_.start();
    access::UserRecord record;
    record.password = typed;
    for (int n = 1; n <= 12; ++n)
        record.gradeTexts[size_t(n)] = QByteArray::number(s.grades[size_t(n)]);
    // Registration stores test1 as 1: without a run it reads as not taken, as the folder's log tells it.
    if (s.grades[1] == 1 && s.runs[1] == 0)
        record.gradeTexts[1] = "0";
    return record;
}

std::optional<bool> ServerStore::signInAdministrator(const QByteArray &login, const QByteArray &typed)
{
    // A registered name is a student's: the administrator's login cannot be registered.
    const QString name = text(login);
    for (const QString &registered : server_.userNames()) {
        if (registered.compare(name, Qt::CaseInsensitive) == 0)
            return std::nullopt;
    }
    // Refused or held back: the server does not say whether the login was the
    // administrator's, so the name is tried as a student's, which tells what to say.
    if (server_.adminSignIn(name, text(typed)).status != PasswordCheck::Accepted)
        return std::nullopt;
    adminPassword_ = text(typed);
    admin_ = server_.adminSettings(*adminPassword_);
    return true;
}

void ServerStore::signOut()
{
    heartbeat_.stop();
    if (beat_)
        beat_->abort();
    if (!ticket_.isEmpty())
        server_.signOut(ticket_);
    ticket_.clear();
    user_.clear();
    adminPassword_.reset();
    admin_ = {};
}

access::GradeArray ServerStore::grades(const QByteArray &user)
{
    if (!ticket_.isEmpty() && user == user_)
        return server_.grades(ticket_);
    // Another student's: the administrator's sheet has them.
    QList<int> all;
    for (int n = 1; n <= 12; ++n)
        all.append(n);
    access::GradeArray grades{};
    const QString name = text(user);
    for (const admin::GradeRow &row : gradeSheet(all, {}).rows) {
        if (row.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        for (int n = 1; n <= 12; ++n)
            grades[size_t(n)] = static_cast<std::uint8_t>(row.grades.value(n - 1));
    }
    return grades;
}

access::AdminSettings ServerStore::adminSettings()
{
    if (!adminPassword_)
        return {}; // told only to the administrator
    return {platform::toAnsi(admin_.login), platform::toAnsi(*adminPassword_), platform::toAnsi(admin_.testLogPath)};
}

quiz::CourseSettingsRead ServerStore::courseSettings() { return {server_.courseSettings(), {}}; }

void ServerStore::installTest(const QString &builtFile, int number)
{
    const QByteArray name = "test" + QByteArray::number(number);
    QString problem;
    const std::optional<FolderTest> test = readTestFile(builtFile, name, problem);
    if (!test)
        platform::raise(problem);
    server_.installTest(adminPassword(), name, test->content);
}

session::RunBegun ServerStore::beginRun(const QByteArray &, const QByteArray &testName, const QByteArray &,
                                        const quiz::RandomSource &, const quiz::SteadyClock &)
{
    try {
        return {std::make_unique<ServerRun>(server_, server_.beginRun(ticket_, testName)), {}};
    } catch (const platform::PlatformError &e) {
        return {nullptr, e.message()};
    }
}

admin::GradeSheet ServerStore::gradeSheet(const QList<int> &tests, const QByteArray &)
{
    return server_.gradeSheet(adminPassword(), tests);
}

QStringList ServerStore::testLogLines(const QByteArray &) { return server_.testLogLines(adminPassword()); }

quiz::AnswersAnalysis ServerStore::answersAnalysis(const QByteArray &, const std::optional<QByteArray> &version)
{
    QByteArray content;
    for (const QString &line : server_.answersLines(adminPassword()))
        content += platform::toAnsi(line) + "\r\n";
    // The server's lines carry no test version: every run is graded by the key installed now.
    return quiz::analyseAnswers(
        content,
        [this](const QByteArray &testName) {
            try {
                return quiz::CurrentTest{server_.testKey(*adminPassword_, testName), {}};
            } catch (const platform::PlatformError &) {
                return quiz::CurrentTest{}; // a test no longer installed: its answers are counted, not graded
            }
        },
        version);
}

access::Management ServerStore::resetPassword(const QByteArray &user, const QByteArray &password, const QByteArray &)
{
    return server_.resetPassword(adminPassword(), text(user), text(password));
}

access::Management ServerStore::removeUserAsTeacher(const QByteArray &user, const QByteArray &)
{
    return server_.removeAsTeacher(adminPassword(), text(user));
}

void ServerStore::writeAdminSettings(const access::AdminSettings &settings)
{
    const QString password = text(settings.password);
    server_.setAdminSettings(adminPassword(), {text(settings.login), text(settings.testLogPath)}, password);
    adminPassword_ = password;
    admin_ = {text(settings.login), text(settings.testLogPath)};
}

bool ServerStore::writeCourseSettings(const quiz::CourseSettings &settings)
{
    const quiz::CourseSettings before = server_.courseSettings();
    server_.setCourseSettings(adminPassword(), settings);
    return !(before.grades == settings.grades && before.runsLimit == settings.runsLimit);
}

std::unique_ptr<session::ClassWatch> ServerStore::watchClass()
{
    return std::make_unique<ServerClassWatch>(address_, limits_, adminPassword());
}

bool ServerStore::isOpen() { return server_.registrationOpen(); }

void ServerStore::setOpen(bool open) { server_.setRegistration(adminPassword(), open); }

QList<admin::ImportedStudent> ServerStore::importList(const QList<admin::ClassListRow> &rows)
{
    return server_.importClass(adminPassword(), rows);
}

} // namespace larendo::server
