#pragma once
// The store of a course folder: the files the course's Windows program keeps
// (users, users.ini, data\info\tumb.db, the test files, the test log) and the
// files added beside them (course.ini, the answers file), every byte as today.
#include "store.h"

#include "platform/course.h"

namespace larendo::session {

class FolderStore : public Store {
public:
    explicit FolderStore(platform::Course course) : course_(std::move(course)) {}

    QList<QByteArray> registeredUsers() override;
    access::RegistrationResult registerUser(const QByteArray &name, const QByteArray &password) override;
    access::RemovalResult removeUser(const QByteArray &name, const QByteArray &password) override;
    std::optional<access::UserRecord> signIn(const QByteArray &name, const QByteArray &typed) override;
    access::GradeArray grades(const QByteArray &user) override;
    access::StoredRun saveRun(const QByteArray &user, int index, const std::function<int(int stored)> &grade,
                              int addedRuns) override;
    access::CountedRun countRun(const QByteArray &user, int index, int allowed) override;
    void recordRunBegun(const QByteArray &logPath, const quiz::StartedRun &run) override;
    void recordAnswer(const QByteArray &logPath, const QByteArray &token, int chosen, bool correct) override;
    void recordRunEnded(const QByteArray &logPath, const QByteArray &token, bool cutShort) override;
    QList<quiz::StartedRun> unfinishedRuns(const QByteArray &logPath, const QByteArray &user) override;
    void appendLogLine(const QByteArray &logPath, const QByteArray &line) override;
    void appendAnswersLine(const QByteArray &logPath, const QByteArray &line) override;
    StoreProblem writeProblem() override;
    access::AdminSettings adminSettings() override;
    quiz::CourseSettingsRead courseSettings() override;
    quiz::TestRead readTest(const QByteArray &testName) override;
    void installTest(const QString &builtFile, int number) override;
    admin::GradeSheet gradeSheet(const QList<int> &tests, const QByteArray &logPath) override;
    QStringList testLogLines(const QByteArray &logPath) override;
    quiz::AnswersAnalysis answersAnalysis(const QByteArray &logPath, const std::optional<QByteArray> &version) override;
    access::Management resetPassword(const QByteArray &user, const QByteArray &password,
                                     const QByteArray &adminLogin) override;
    access::Management removeUserAsTeacher(const QByteArray &user, const QByteArray &adminLogin) override;
    void writeAdminSettings(const access::AdminSettings &settings) override;
    bool writeCourseSettings(const quiz::CourseSettings &settings) override;

private:
    platform::Course course_;
};

} // namespace larendo::session
