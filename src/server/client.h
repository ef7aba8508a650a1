#pragma once
// The class server as the program uses it: one method per operation, values
// in and values out, in the types the course-folder mode uses where they fit.
// Names and passwords are Unicode text (the server keeps UTF-8; the folder's
// Windows-1251 bytes are converted by whoever holds them). A student is named
// in later calls by the ticket of a sign-in, a run by its ticket and token:
// neither can be guessed, and a run answers only to its own student's ticket.
// Every call is one request to the class gateway (gatewayclient.h), safe to
// send again: what changes something carries an id of its own (a
// registration, a run begun) or says where it belongs (an answer names its
// question). Every failure raises the platform's PlatformError with a Russian text.
#include "gatewayclient.h"

#include "access/usermanagement.h"
#include "access/userregistry.h"
#include "admin/classlist.h"
#include "admin/gradesheet.h"
#include "quiz/coursesettings.h"
#include "quiz/testrun.h"
#include "quiz/testsettings.h"
#include "session/classwatch.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace larendo::server {

// Run counts of tests 1 ... 12, [1] ... [12].
using RunCounts = std::array<int, 13>;

// How a password was taken.
enum class PasswordCheck {
    Accepted,
    Wrong, // also for a name nobody registered
    Wait,  // too many wrong ones for this name in a row: not even tried
};

struct PasswordOutcome {
    PasswordCheck status = PasswordCheck::Wrong;
    int waitSeconds = 0; // for Wait
};

struct SignIn {
    PasswordOutcome outcome;
    QString ticket; // names the student in later calls
    QString name;   // as registered
    access::GradeArray grades{};
    RunCounts runs{};
};

struct RunKey {
    QString ticket;
    QString run;
};

struct RunStart {
    RunKey key;
    QByteArray testName;
    quiz::TestSettings settings;
    std::optional<int> secondsLeft; // by the server's clock; none without a limit
    // In the order asked, each with its answers in the places drawn for it;
    // the captions read "Вопрос k из n". No key comes with them.
    QList<quiz::ShownQuestion> questions;
};

struct Answered {
    bool finished = false; // that was the last question, or the time is up
    bool timeUp = false;   // the limit had passed: the answer was not taken
};

// A test as it is installed: the questions in order with their key.
struct TestQuestion {
    QString text;
    std::array<QString, 5> answers; // as stored, "A) …"; empty when not there
    QString correct;                // the stored correct answer number, "1" ... "5"
    bool operator==(const TestQuestion &) const = default;
};
struct TestContent {
    quiz::TestSettings settings;
    QList<TestQuestion> questions;
    bool operator==(const TestContent &) const = default;
};

struct AdminAccount {
    QString login;
    QString testLogPath; // as the course folder's settings file named it
};

// The class now, for the teacher's live view.
using session::ClassNow;
using session::FinishedRun;
using session::OpenRun;

class ClassServer {
public:
    // server: the setting's value (platform::readServerAddress). Nothing is sent yet.
    explicit ClassServer(const QString &server, GatewayLimits limits = {});

    // ---- anyone at a class computer
    // ok() when registered; otherwise the refusal, as access::checkNewUser gives it.
    access::NewUserCheck registerUser(const QString &name, const QString &password);
    // The user's own removal, by their password.
    PasswordOutcome removeUser(const QString &name, const QString &password);
    SignIn signIn(const QString &name, const QString &password);
    void signOut(const QString &ticket);
    // Keeps the student "in the program" for the teacher's view.
    void heartbeat(const QString &ticket);
    QStringList userNames();
    quiz::CourseSettings courseSettings();
    // Whether new students may register themselves.
    bool registrationOpen();

    // ---- a signed-in student, by ticket
    access::GradeArray grades(const QString &ticket);
    // Refused with a Russian text: a test not installed, the runs allowed used up.
    RunStart beginRun(const QString &ticket, const QByteArray &testName);
    // question: the one on screen, 1 ... n, as the run handed them out.
    Answered answer(const RunKey &run, int question, int position);
    std::optional<int> secondsLeft(const RunKey &run);
    // Ends the run (unanswered questions wrong) and grades it; record stays empty:
    // the server writes the grade and both log lines in the same transaction.
    quiz::Finished finishRun(const RunKey &run);

    // ---- the administrator, by the administrator's password: a wrong one
    // raises "Неверный пароль администратора" and counts toward the delay
    PasswordOutcome adminSignIn(const QString &login, const QString &password);
    QStringList testLogLines(const QString &adminPassword);
    QStringList answersLines(const QString &adminPassword);
    // The sheet of the given test numbers, rows in the order of registration.
    admin::GradeSheet gradeSheet(const QString &adminPassword, const QList<int> &tests);
    access::Management resetPassword(const QString &adminPassword, const QString &name, const QString &newPassword);
    access::Management removeAsTeacher(const QString &adminPassword, const QString &name);
    AdminAccount adminSettings(const QString &adminPassword);
    // An empty newPassword keeps the password.
    void setAdminSettings(const QString &adminPassword, const AdminAccount &account, const QString &newPassword);
    void setCourseSettings(const QString &adminPassword, const quiz::CourseSettings &settings);
    void installTest(const QString &adminPassword, const QByteArray &testName, const TestContent &test);
    // The correct answers, [n - 1] for question n (0 for none), for the teacher's analysis.
    QList<int> testKey(const QString &adminPassword, const QByteArray &testName);
    ClassNow classNow(const QString &adminPassword);
    void setRegistration(const QString &adminPassword, bool open);
    // Registers a class list, each row with its first password: what became of each, in order.
    QList<admin::ImportedStudent> importClass(const QString &adminPassword, const QList<admin::ClassListRow> &rows);

    GatewayClient &gateway() { return gateway_; }

private:
    QJsonObject call(const QString &op, const QJsonObject &fields = {});
    QJsonObject adminCall(const QString &op, const QString &adminPassword, QJsonObject fields = {});

    GatewayClient gateway_;
};

// Whether the answer is the administrator's password refused, raising its text when it is.
void raiseIfAdminRefused(const QJsonObject &reply);

// The JSON forms the server's functions take, shared with the set-up.
QJsonObject settingsJson(const quiz::TestSettings &settings);
QJsonArray questionsJson(const QList<TestQuestion> &questions);

} // namespace larendo::server
