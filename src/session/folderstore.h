#pragma once
// The store of a course folder: the files the course's Windows program keeps
// (users, users.ini, data\info\tumb.db, the test files, the test log) and the
// files added beside them (course.ini, the answers file, the runs file), every
// byte as today. Its runs are graded here (FolderRun); what the folder refuses
// is kept on this computer and written at a later start.
#include "store.h"

#include "platform/course.h"
#include "quiz/pendinggrades.h"

namespace larendo::session {

class FolderStore : public Store {
public:
    explicit FolderStore(platform::Course course) : course_(std::move(course)) {}

    QList<QByteArray> registeredUsers() override;
    access::RegistrationResult registerUser(const QByteArray &name, const QByteArray &password) override;
    access::RemovalResult removeUser(const QByteArray &name, const QByteArray &password) override;
    std::optional<access::UserRecord> signIn(const QByteArray &name, const QByteArray &typed) override;
    access::GradeArray grades(const QByteArray &user) override;
    StoreProblem writeProblem() override;
    access::AdminSettings adminSettings() override;
    quiz::CourseSettingsRead courseSettings() override;
    void installTest(const QString &builtFile, int number) override;

    RunBegun beginRun(const QByteArray &user, const QByteArray &testName, const QByteArray &logPath,
                      const quiz::RandomSource &random, const quiz::SteadyClock &clock) override;
    QString saveAgain(quiz::Finished &finished, const QByteArray &user, int held, const AskRetry &ask) override;
    void saveOnLeaving(const QByteArray &user, const AskRetry &ask) override;
    // Runs begun and never ended, on this computer or another, end as the
    // time would have ended them: the answers given count, the rest are
    // wrong. A run whose grade the folder cannot take stays unfinished for
    // the next sign-in.
    QString finishCutShortRuns(const QByteArray &user, const QByteArray &logPath, access::GradeArray &grades) override;
    QString writeKeptRecords() override;
    bool writeWaitingRecords() override;
    std::optional<quiz::TestTakers> testTakers(const QByteArray &logPath, const QByteArray &testName) override;
    Capabilities capabilities() const override { return {}; }
    void signOut() override { unsaved_.clear(); }

    admin::GradeSheet gradeSheet(const QList<int> &tests, const QByteArray &logPath) override;
    QStringList testLogLines(const QByteArray &logPath) override;
    quiz::AnswersAnalysis answersAnalysis(const QByteArray &logPath, const std::optional<QByteArray> &version) override;
    access::Management resetPassword(const QByteArray &user, const QByteArray &password,
                                     const QByteArray &adminLogin) override;
    access::Management removeUserAsTeacher(const QByteArray &user, const QByteArray &adminLogin) override;
    void writeAdminSettings(const access::AdminSettings &settings) override;
    bool writeCourseSettings(const quiz::CourseSettings &settings) override;

private:
    // A grade of a finished run that the folder has not taken: what the run
    // gave and the policy that keeps it, and the grade as this computer keeps it.
    struct UnsavedGrade {
        int index = 0;
        int runGrade = 0;
        quiz::GradePolicy policy = quiz::GradePolicy::Last;
        quiz::PendingGrade kept;
    };
    // Writes the grades (each under the folder's lock, against the grade
    // stored then) and then afterwards; a failure asks to retry or to leave,
    // the grades then kept on this computer. Each grade written leaves the
    // list, told to stored.
    quiz::SaveOutcome saveGrades(const QByteArray &user, QList<UnsavedGrade> &grades,
                                 const std::function<void(int index, int stored)> &stored,
                                 const std::function<void()> &afterwards, const AskRetry &ask);

    // The kept grades written, then the kept lines; the problem that stopped the grades, or empty.
    QString writeKept(quiz::PendingReplay &grades, quiz::LinesReplay &lines);

    platform::Course course_;
    QList<UnsavedGrade> unsaved_; // neither the folder nor the recovery file took them
    bool waiting_ = false;        // a grade kept here because users.ini was held open: see writeWaitingRecords
};

} // namespace larendo::session
