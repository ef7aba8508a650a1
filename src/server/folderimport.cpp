#include "folderimport.h"

#include "access/adminsettings.h"
#include "access/store.h"
#include "access/userlist.h"
#include "access/userregistry.h"
#include "platform/codec.h"
#include "platform/course.h"
#include "platform/error.h"
#include "platform/textfile.h"
#include "platform/wholefile.h"
#include "quiz/answerlog.h"
#include "quiz/test.h"
#include "quiz/testfile.h"
#include "quiz/testsettings.h"

#include <QDir>
#include <QFileInfo>

namespace larendo::server {

std::optional<FolderTest> readTestFile(const QString &testFile, const QByteArray &name, QString &problem)
{
    const quiz::TestRead read = quiz::readTest(testFile, name);
    if (!read.test) {
        problem = read.problem;
        return std::nullopt;
    }
    FolderTest test{name, {read.test->settings, {}}};
    // The stored texts as they stand, the key's included, so that an export gives the file back.
    const access::EncodedFileSnapshot content(testFile);
    const int total = read.test->total();
    for (int n = 1; n <= total; ++n) {
        const QList<std::optional<QByteArray>> v =
            content.valuesIfPresent(QByteArray::number(n), {"q", "a1", "a2", "a3", "a4", "a5", "ap"});
        TestQuestion q;
        q.text = platform::fromAnsi(v[0].value_or(QByteArray()));
        for (int a = 0; a < 5; ++a)
            q.answers[size_t(a)] = platform::fromAnsi(v[a + 1].value_or(QByteArray()));
        q.correct = platform::fromAnsi(v[6].value_or(QByteArray()));
        test.content.questions.append(q);
    }
    return test;
}

namespace {

QList<QByteArray> userKeys()
{
    QList<QByteArray> keys{QByteArrayLiteral("password")};
    for (int n = 1; n <= 12; ++n)
        keys << access::testKey(n) << access::runsKey(n);
    return keys;
}

QList<FolderUser> readUsers(const platform::Course &course, QStringList &notes)
{
    QList<FolderUser> users;
    const access::EncodedFileSnapshot registry(course.path(QByteArray(access::kUserRegistryFile)));
    const QList<QByteArray> keys = userKeys();
    for (const QByteArray &name : access::loadRegisteredUsers(course)) {
        const QList<std::optional<QByteArray>> values = registry.valuesIfPresent(name, keys);
        FolderUser user;
        user.name = platform::fromAnsi(name);
        user.password = platform::fromAnsi(values[0].value_or(QByteArray()));
        for (int n = 1; n <= 12; ++n) {
            const QByteArray grade = values[2 * n - 1].value_or(n == 1 ? "1" : "0");
            try {
                user.grades[size_t(n)] = access::gradeOf(grade);
            } catch (const platform::PlatformError &) {
                notes << QStringLiteral("%1: оценка теста %2 «%3» не число, взят 0")
                             .arg(user.name)
                             .arg(n)
                             .arg(platform::fromAnsi(grade));
            }
            user.runs[size_t(n)] = values[2 * n].value_or("0").toInt();
        }
        users.append(user);
    }
    return users;
}

QList<FolderTest> readTests(const platform::Course &course, QStringList &notes)
{
    QList<FolderTest> tests;
    const QDir folder(course.path(QByteArray(quiz::kTestFolder)));
    for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
        const QByteArray name = platform::toAnsi(file.completeBaseName().toLower());
        QString problem;
        if (std::optional<FolderTest> test = readTestFile(course.path(quiz::testFileOf(name)), name, problem))
            tests.append(*test);
        else
            notes << QStringLiteral("Тест %1 пропущен: %2").arg(file.fileName(), problem);
    }
    return tests;
}

// The lines of a file of the folder; a missing one has none.
QStringList readLines(const platform::Course &course, const QByteArray &path)
{
    const QString full = course.path(path);
    return QFileInfo::exists(full) ? platform::fromAnsiLines(platform::loadLines(full)) : QStringList();
}

QByteArray ansi(const QString &text, const QString &what)
{
    bool ok = true;
    const QByteArray bytes = platform::toAnsi(text, &ok);
    if (!ok)
        platform::raise(QStringLiteral("%1 «%2» не записать в кодировке Windows-1251").arg(what, text));
    return bytes;
}

void replace(const platform::Course &course, const QByteArray &path, const QByteArray &content)
{
    const QString full = course.path(path);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QString reason;
    if (!platform::replaceFile(full, content, &reason))
        platform::raise(platform::refusalMessage(full, reason));
}

QByteArray linesText(const QStringList &lines, const QString &what)
{
    QByteArray text;
    for (const QString &line : lines)
        text += ansi(line, what) + "\r\n";
    return text;
}

void writeUsers(const platform::Course &course, const QList<FolderUser> &users, const QString &password)
{
    QByteArray registry;
    QStringList names;
    for (const FolderUser &user : users) {
        QList<access::EncodedWrite> writes;
        const QByteArray section = ansi(user.name, QStringLiteral("Имя"));
        writes.append({section, "password", ansi(password, QStringLiteral("Пароль"))});
        for (int n = 1; n <= 12; ++n)
            writes.append({section, access::testKey(n), QByteArray::number(user.grades[size_t(n)])});
        for (int n = 1; n <= 12; ++n) {
            if (user.runs[size_t(n)] > 0)
                writes.append({section, access::runsKey(n), QByteArray::number(user.runs[size_t(n)])});
        }
        access::appendEncodedSectionIn(registry, writes);
        names << user.name;
    }
    // users.ini before the list, as registration writes them.
    replace(course, access::kUserRegistryFile, registry);
    replace(course, access::kUserListFile, linesText(names, QStringLiteral("Имя")));
}

void writeTest(const platform::Course &course, const FolderTest &test)
{
    QByteArray content;
    int n = 0;
    for (const TestQuestion &q : test.content.questions) {
        const QByteArray section = QByteArray::number(++n);
        QList<access::EncodedWrite> writes{{section, "q", ansi(q.text, QStringLiteral("Вопрос"))}};
        for (int a = 0; a < 5; ++a)
            writes.append(
                {section, "a" + QByteArray::number(a + 1), ansi(q.answers[size_t(a)], QStringLiteral("Ответ"))});
        writes.append({section, "ap", ansi(q.correct, QStringLiteral("Ответ"))});
        access::appendEncodedSectionIn(content, writes);
    }
    QList<access::EncodedWrite> inf{{"inf", "vsego", QByteArray::number(n)}};
    // A test with the old behaviour keeps the file the original program wrote, to the byte.
    if (!(test.content.settings == quiz::TestSettings{}))
        inf += quiz::testSettingsWrites(test.content.settings);
    access::appendEncodedSectionIn(content, inf);
    replace(course, quiz::testFileOf(test.name), content);
}

} // namespace

FolderContent readCourseFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        platform::raise(QStringLiteral("Папка курса «%1» не найдена").arg(QDir::toNativeSeparators(folder)));
    const platform::Course course(folder);
    FolderContent content;
    access::AdminSettings admin;
    try {
        admin = access::readAdminSettings(course);
    } catch (const platform::PlatformError &e) {
        platform::raise(
            QStringLiteral("В папке %1 не прочитать настройки администратора %2: %3")
                .arg(QDir::toNativeSeparators(folder), QString::fromLatin1(access::kAdminSettingsFile), e.message()));
    }
    content.adminLogin = platform::fromAnsi(admin.login);
    content.adminPassword = platform::fromAnsi(admin.password);
    content.testLogPath = platform::fromAnsi(admin.testLogPath);
    const quiz::CourseSettingsRead settings = quiz::readCourseSettings(course);
    content.course = settings.settings;
    if (!settings.problem.isEmpty())
        content.notes << settings.problem;
    content.users = readUsers(course, content.notes);
    content.tests = readTests(course, content.notes);
    if (!admin.testLogPath.isEmpty()) {
        content.logLines = readLines(course, admin.testLogPath);
        content.answersLines = readLines(course, quiz::answersFileOf(admin.testLogPath));
    }
    return content;
}

void writeCourseFolder(const QString &folder, const FolderContent &content, const QString &password)
{
    // tumb.db separates its fields by "|", and users.ini keeps one value a line.
    if (password.isEmpty() || password.contains(u'|') || password.contains(u'\n') || password.contains(u'\r'))
        platform::raise(
            QStringLiteral("Пароль для папки не может быть пустым и не может содержать «|» или перевод строки"));
    if (!QDir().mkpath(folder))
        platform::raise(QStringLiteral("Папка курса «%1» не создана").arg(QDir::toNativeSeparators(folder)));
    const platform::Course course(folder);
    writeUsers(course, content.users, password);
    replace(course, access::kAdminSettingsFile,
            access::composeAdminSettings({ansi(content.adminLogin, QStringLiteral("Логин")),
                                          ansi(password, QStringLiteral("Пароль")),
                                          ansi(content.testLogPath, QStringLiteral("Путь"))})
                + "\r\n");
    quiz::writeCourseSettings(course, content.course);
    if (!content.testLogPath.isEmpty()) {
        const QByteArray log = ansi(content.testLogPath, QStringLiteral("Путь"));
        replace(course, log, linesText(content.logLines, QStringLiteral("Строка журнала")));
        replace(course, quiz::answersFileOf(log), linesText(content.answersLines, QStringLiteral("Строка ответов")));
    }
    for (const FolderTest &test : content.tests)
        writeTest(course, test);
}

} // namespace larendo::server
