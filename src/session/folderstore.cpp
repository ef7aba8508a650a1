#include "folderstore.h"

#include "access/userlist.h"
#include "admin/authoring.h"
#include "admin/testlog.h"
#include "quiz/answerlog.h"
#include "quiz/testfile.h"

namespace larendo::session {

QList<QByteArray> FolderStore::registeredUsers() { return access::loadRegisteredUsers(course_); }

access::RegistrationResult FolderStore::registerUser(const QByteArray &name, const QByteArray &password)
{
    return access::registerUser(course_, name, password);
}

access::RemovalResult FolderStore::removeUser(const QByteArray &name, const QByteArray &password)
{
    return access::removeUser(course_, name, password);
}

std::optional<access::UserRecord> FolderStore::signIn(const QByteArray &name, const QByteArray &typed)
{
    return access::signInStudent(course_, name, typed);
}

access::GradeArray FolderStore::grades(const QByteArray &user)
{
    access::GradeArray grades{};
    access::loadGrades(course_, user, grades);
    return grades;
}

void FolderStore::saveGrades(const QByteArray &user, const access::GradeArray &grades)
{
    access::saveGrades(course_, user, grades);
}

void FolderStore::saveGrade(const QByteArray &user, int index, int grade)
{
    access::saveGrade(course_, user, index, grade);
}

int FolderStore::runCount(const QByteArray &user, int index) { return access::readRunCount(course_, user, index); }

access::StoredRun FolderStore::saveRun(const QByteArray &user, int index, const std::function<int(int stored)> &grade)
{
    return access::saveRun(course_, user, index, grade);
}

void FolderStore::appendLogLine(const QByteArray &logPath, const QByteArray &line)
{
    quiz::appendTestLog(course_, logPath, line);
}

void FolderStore::appendAnswersLine(const QByteArray &logPath, const QByteArray &line)
{
    quiz::appendAnswersLine(course_, logPath, line);
}

access::AdminSettings FolderStore::adminSettings() { return access::readAdminSettings(course_); }

quiz::CourseSettingsRead FolderStore::courseSettings() { return quiz::readCourseSettings(course_); }

quiz::TestRead FolderStore::readTest(const QByteArray &testName)
{
    return quiz::readTest(course_.path(quiz::testFileOf(testName)), testName);
}

void FolderStore::installTest(const QString &builtFile, int number) { admin::installTest(course_, builtFile, number); }

admin::GradeSheet FolderStore::gradeSheet(const QList<int> &tests, const QByteArray &logPath)
{
    return admin::loadGradeSheet(course_, tests, logPath);
}

QStringList FolderStore::testLogLines(const QByteArray &logPath) { return admin::loadTestLogLines(course_, logPath); }

quiz::AnswersAnalysis FolderStore::answersAnalysis(const QByteArray &logPath)
{
    return quiz::readAnswersAnalysis(course_, logPath);
}

access::Management FolderStore::resetPassword(const QByteArray &user, const QByteArray &password,
                                              const QByteArray &adminLogin)
{
    return access::resetPassword(course_, user, password, adminLogin);
}

access::Management FolderStore::removeUserAsTeacher(const QByteArray &user, const QByteArray &adminLogin)
{
    return access::removeUserAsTeacher(course_, user, adminLogin);
}

void FolderStore::writeAdminSettings(const access::AdminSettings &settings)
{
    access::writeAdminSettings(course_, settings.login, settings.password, settings.testLogPath);
}

bool FolderStore::writeCourseSettings(const quiz::CourseSettings &settings)
{
    return quiz::writeCourseSettings(course_, settings);
}

} // namespace larendo::session
