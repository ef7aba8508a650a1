#include "folderstore.h"

#include "access/signin.h"
#include "access/userlist.h"
#include "admin/authoring.h"
#include "quiz/answerlog.h"
#include "quiz/testfile.h"

namespace larendo::session {

QList<QByteArray> FolderStore::registeredUsers() { return access::loadRegisteredUsers(); }

access::RegistrationResult FolderStore::registerUser(const QByteArray &name, const QByteArray &password)
{
    return access::registerUser(name, password);
}

access::RemovalResult FolderStore::removeUser(const QByteArray &name, const QByteArray &password)
{
    return access::removeUser(name, password);
}

std::optional<access::UserRecord> FolderStore::signIn(const QByteArray &name, const QByteArray &typed)
{
    return access::signInStudent(name, typed);
}

access::GradeArray FolderStore::grades(const QByteArray &user)
{
    access::GradeArray grades{};
    access::loadGrades(user, grades);
    return grades;
}

void FolderStore::saveGrades(const QByteArray &user, const access::GradeArray &grades)
{
    access::saveGrades(user, grades);
}

void FolderStore::saveGrade(const QByteArray &user, int index, int grade) { access::saveGrade(user, index, grade); }

int FolderStore::runCount(const QByteArray &user, int index) { return access::readRunCount(user, index); }

access::StoredRun FolderStore::saveRun(const QByteArray &user, int index, const std::function<int(int stored)> &grade)
{
    return access::saveRunOutcome(user, index, grade);
}

void FolderStore::appendLogLine(const QByteArray &logPath, const QByteArray &line)
{
    quiz::appendTestLog(logPath, line);
}

void FolderStore::appendAnswersLine(const QByteArray &logPath, const QByteArray &line)
{
    quiz::appendAnswersLine(logPath, line);
}

access::AdminSettings FolderStore::adminSettings() { return access::readAdminSettings(); }

quiz::CourseSettingsRead FolderStore::courseSettings() { return quiz::readCourseSettings(); }

quiz::TestRead FolderStore::readTest(const QByteArray &testName)
{
    return quiz::readTest(course_.path(quiz::testFileOf(testName)), testName);
}

void FolderStore::installTest(const QString &builtFile, int number)
{
    admin::installTest(builtFile, course_.root(), number);
}

} // namespace larendo::session
