#include "folderstore.h"

#include "access/userlist.h"
#include "admin/authoring.h"
#include "admin/testlog.h"
#include "platform/inifile.h"
#include "platform/wholefile.h"
#include "quiz/answerlog.h"
#include "quiz/testfile.h"

#include <QDir>
#include <QFileInfo>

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

access::StoredRun FolderStore::saveRun(const QByteArray &user, int index, const std::function<int(int stored)> &grade,
                                       int addedRuns)
{
    return access::saveRun(course_, user, index, grade, addedRuns);
}

access::CountedRun FolderStore::countRun(const QByteArray &user, int index, int allowed)
{
    return access::countRun(course_, user, index, allowed);
}

void FolderStore::recordRunBegun(const QByteArray &logPath, const quiz::StartedRun &run)
{
    quiz::appendRunLine(course_, logPath, quiz::begunLine(run));
}

void FolderStore::recordAnswer(const QByteArray &logPath, const QByteArray &token, int chosen, bool correct)
{
    quiz::appendRunLine(course_, logPath, quiz::answerLine(token, chosen, correct));
}

void FolderStore::recordRunEnded(const QByteArray &logPath, const QByteArray &token, bool cutShort)
{
    quiz::appendRunLine(course_, logPath, quiz::endedLine(token, cutShort));
}

QList<quiz::StartedRun> FolderStore::unfinishedRuns(const QByteArray &logPath, const QByteArray &user)
{
    return quiz::readUnfinishedRuns(course_, logPath, user);
}

void FolderStore::appendLogLine(const QByteArray &logPath, const QByteArray &line)
{
    quiz::appendTestLog(course_, logPath, line);
}

void FolderStore::appendAnswersLine(const QByteArray &logPath, const QByteArray &line)
{
    quiz::appendAnswersLine(course_, logPath, line);
}

// A folder the class may only read, and a users.ini that is not an INI file
// (a copy gone wrong): every grade would be refused, or every sign-in.
StoreProblem FolderStore::writeProblem()
{
    const QFileInfo root(course_.root());
    if (!root.isWritable())
        return {QStringLiteral("В папку курса \"%1\" нельзя записывать: оценки, попытки и журнал тестов не будут "
                               "сохраняться. Попросите администратора компьютера дать право записи в эту папку.")
                    .arg(QDir::toNativeSeparators(course_.root()))};
    const QString registry = course_.path(QByteArray(access::kUserRegistryFile));
    const platform::FileRead read = platform::readDataFile(registry);
    if (read.status == platform::FileRead::Refused || read.status == platform::FileRead::Unreadable)
        return {QStringLiteral("Файл пользователей \"%1\" не читается (%2): никто из студентов не сможет войти. "
                               "Проверьте права на этот файл.")
                    .arg(registry, read.reason),
                true};
    if (read.status == platform::FileRead::Ok && !read.bytes.trimmed().isEmpty()
        && platform::iniSectionNames(read.bytes).isEmpty())
        return {QStringLiteral("Файл пользователей \"%1\" не является файлом настроек (INI): никто из студентов не "
                               "сможет войти, и оценки не будут сохраняться. Восстановите его из резервной копии.")
                    .arg(registry),
                true};
    return {};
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

quiz::AnswersAnalysis FolderStore::answersAnalysis(const QByteArray &logPath, const std::optional<QByteArray> &version)
{
    return quiz::readAnswersAnalysis(course_, logPath, version);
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
