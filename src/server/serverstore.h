#pragma once
// The class server as the session's store: users, grades, runs, the test log
// and the answers on the server, graded there, the key never sent. Names and
// passwords cross as Unicode (the session's bytes are Windows-1251). The
// store holds the ticket of the student signed in at this computer, or the
// administrator's password once it was taken: the server asks for it with
// every administrator's call. While a student is signed in, a heartbeat
// every 20 s keeps them "in the program" for the teacher's live view.
#include "client.h"

#include "session/store.h"

#include <QString>
#include <QTimer>

#include <optional>

namespace larendo::server {

class ServerStore : public session::Store, public session::ClassRegistration {
public:
    // Connects (server: the setting's value); raises with a Russian text when
    // the server cannot be reached, having tried for at most limits.retrying
    // or 15 s, whichever is less: a program that cannot start says so soon.
    explicit ServerStore(const QString &server, GatewayLimits limits = {});
    ~ServerStore() override;

    QList<QByteArray> registeredUsers() override;
    access::RegistrationResult registerUser(const QByteArray &name, const QByteArray &password) override;
    access::RemovalResult removeUser(const QByteArray &name, const QByteArray &password) override;
    std::optional<access::UserRecord> signIn(const QByteArray &name, const QByteArray &typed) override;
    access::GradeArray grades(const QByteArray &user) override;
    // An unreachable server is said as the program connects.
    session::StoreProblem writeProblem() override { return {}; }
    access::AdminSettings adminSettings() override;
    quiz::CourseSettingsRead courseSettings() override;
    void installTest(const QString &builtFile, int number) override;

    // The server counts, times, grades and ends its runs itself, a run cut
    // short too; no test leaves it whole.
    session::RunBegun beginRun(const QByteArray &user, const QByteArray &testName, const QByteArray &logPath,
                               const quiz::RandomSource &random, const quiz::SteadyClock &clock) override;
    std::optional<bool> signInAdministrator(const QByteArray &login, const QByteArray &typed) override;
    void signOut() override;
    session::Capabilities capabilities() const override
    {
        return {.liveClass = true, .testsInCourseFolder = false, .logInCourseFolder = false, .settingsAtOnce = true};
    }

    admin::GradeSheet gradeSheet(const QList<int> &tests, const QByteArray &logPath) override;
    QStringList testLogLines(const QByteArray &logPath) override;
    quiz::AnswersAnalysis answersAnalysis(const QByteArray &logPath, const std::optional<QByteArray> &version) override;
    access::Management resetPassword(const QByteArray &user, const QByteArray &password,
                                     const QByteArray &adminLogin) override;
    access::Management removeUserAsTeacher(const QByteArray &user, const QByteArray &adminLogin) override;
    void writeAdminSettings(const access::AdminSettings &settings) override;
    bool writeCourseSettings(const quiz::CourseSettings &settings) override;
    std::unique_ptr<session::ClassWatch> watchClass() override;
    session::ClassRegistration *registration() override { return this; }

    bool isOpen() override;
    void setOpen(bool open) override;
    QList<admin::ImportedStudent> importList(const QList<admin::ClassListRow> &rows) override;

    // How often the heartbeat goes while a student is signed in: every 20 s
    // unless a test wants it sooner.
    static constexpr milliseconds kHeartbeat{20000};
    void setHeartbeatInterval(milliseconds every) { heartbeat_.setInterval(every); }

private:
    const QString &adminPassword() const;
    void beat();

    QString address_;
    GatewayLimits limits_;
    ClassServer server_;
    QTimer heartbeat_;
    std::unique_ptr<GatewayPost> beat_; // a connection of its own: a beat never holds the windows up
    QString ticket_;                    // of the student signed in here
    QByteArray user_;
    std::optional<QString> adminPassword_; // once the administrator signed in here
    AdminAccount admin_;
};

} // namespace larendo::server
