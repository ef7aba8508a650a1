#include "folderimport.h"

#include "access/adminsettings.h"
#include "access/cipher.h"
#include "access/userlist.h"
#include "access/userregistry.h"
#include "platform/codec.h"
#include "platform/convert.h"
#include "platform/course.h"
#include "platform/error.h"
#include "platform/inifile.h"
#include "platform/textfile.h"
#include "platform/wholefile.h"
#include "quiz/answerlog.h"
#include "quiz/test.h"
#include "quiz/testfile.h"
#include "quiz/testsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace larendo::server {

namespace {

// A test of a test file's content (none: the file is missing), with its
// stored texts as they stand, the key's included, so that an export gives the
// file back; path names the file in the problem.
std::optional<FolderTest> testOfContent(const std::optional<QByteArray> &bytes, const QByteArray &name,
                                        const QString &path, QString &problem)
{
    const quiz::TestRead read = quiz::testOf(bytes, name, path);
    if (!read.test) {
        problem = read.problem;
        return std::nullopt;
    }
    FolderTest test{name, {read.test->settings, {}}};
    const access::EncodedFileSnapshot content = access::EncodedFileSnapshot::ofContent(*bytes);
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

// A path of the folder in the form kept files are found by, in any letter
// case; empty for a path outside the folder.
QString keyOf(const QString &path)
{
    QString relative = path;
    relative.replace(u'\\', u'/');
    if (!path.startsWith(u'\\') && QDir::isAbsolutePath(relative))
        return {};
    relative = QDir::cleanPath(relative.startsWith(u'/') ? relative.mid(1) : relative);
    const bool outside = relative == QStringLiteral("..") || relative.startsWith(QStringLiteral("../"));
    return outside ? QString() : relative.toCaseFolded();
}

// The kept files, found by a data path of the course as the program names them.
class KeptFiles {
public:
    explicit KeptFiles(const QList<FolderFile> &files) : files_(files)
    {
        for (const FolderFile &file : files_)
            byKey_.insert(keyOf(file.path), &file);
    }
    const FolderFile *find(const QByteArray &dataPath) const
    {
        const QString key = keyOf(platform::fromAnsi(dataPath));
        return key.isEmpty() ? nullptr : byKey_.value(key);
    }
    const QList<FolderFile> &all() const { return files_; }

private:
    const QList<FolderFile> &files_;
    QHash<QString, const FolderFile *> byKey_;
};

QByteArray bytesOf(const FolderFile *file) { return file ? file->bytes : QByteArray(); }

QList<QByteArray> userKeys()
{
    QList<QByteArray> keys{QByteArrayLiteral("password")};
    for (int n = 1; n <= 12; ++n)
        keys << access::testKey(n) << access::runsKey(n);
    return keys;
}

// The users of the list and users.ini. A grade is taken as the program reads
// it (its low 8 bits), a run count as a number of at least 0; a text that is
// not so, or a grade outside 0–5, is noted: the server holds another value,
// and an export gives the text back while the server leaves it as it was.
QList<FolderUser> usersOf(const QByteArray &list, const QByteArray &registryContent, QStringList &notes)
{
    QList<FolderUser> users;
    const access::EncodedFileSnapshot registry = access::EncodedFileSnapshot::ofContent(registryContent);
    const QList<QByteArray> keys = userKeys();
    const QString kept = QStringLiteral("выгрузка вернёт «%1», пока значение не изменят на сервере");
    for (const QByteArray &name : access::registeredUsers(platform::splitLines(list), registryContent)) {
        const QList<std::optional<QByteArray>> values = registry.valuesIfPresent(name, keys);
        FolderUser user;
        user.name = platform::fromAnsi(name);
        user.password = platform::fromAnsi(values[0].value_or(QByteArray()));
        for (int n = 1; n <= 12; ++n) {
            const QByteArray grade = values[2 * n - 1].value_or(n == 1 ? "1" : "0");
            const std::optional<int> value = platform::intOf(grade);
            user.grades[size_t(n)] = static_cast<std::uint8_t>(value.value_or(0) & 0xFF);
            if (!value || *value < 0 || *value > 5)
                notes << QStringLiteral("%1: оценка теста %2 «%3» %4: на сервере %5; %6")
                             .arg(user.name)
                             .arg(n)
                             .arg(platform::fromAnsi(grade),
                                  value ? QStringLiteral("вне 0–5") : QStringLiteral("не число"))
                             .arg(user.grades[size_t(n)])
                             .arg(kept.arg(platform::fromAnsi(grade)));
            const std::optional<QByteArray> runs = values[2 * n];
            const std::optional<int> count = runs ? platform::intOf(*runs) : 0;
            user.runs[size_t(n)] = count && *count > 0 ? *count : 0;
            if (!count || *count < 0)
                notes << QStringLiteral(
                             "%1: число попыток теста %2 «%3» — не целое число не меньше 0: на сервере 0; %4")
                             .arg(user.name)
                             .arg(n)
                             .arg(platform::fromAnsi(*runs), kept.arg(platform::fromAnsi(*runs)));
        }
        users.append(user);
    }
    return users;
}

// Whether a kept file is a test file: an .ini file in the tests' folder.
bool isTestFile(const FolderFile &file)
{
    const QFileInfo info(file.path);
    return info.suffix().compare(QStringLiteral("ini"), Qt::CaseInsensitive) == 0
           && keyOf(info.path()) == keyOf(platform::fromAnsi(quiz::kTestFolder));
}

QByteArray testNameOf(const FolderFile &file)
{
    return platform::toAnsi(QFileInfo(file.path).completeBaseName().toLower());
}

QList<FolderTest> testsOf(const KeptFiles &kept, QStringList &notes)
{
    QList<const FolderFile *> files;
    for (const FolderFile &file : kept.all()) {
        if (isTestFile(file))
            files.append(&file);
    }
    std::sort(files.begin(), files.end(), [](const FolderFile *a, const FolderFile *b) {
        return a->path.compare(b->path, Qt::CaseInsensitive) < 0;
    });
    QList<FolderTest> tests;
    for (const FolderFile *file : files) {
        QString problem;
        const QString path = QDir::toNativeSeparators(file->path);
        if (std::optional<FolderTest> test = testOfContent(file->bytes, testNameOf(*file), path, problem))
            tests.append(*test);
        else
            notes << QStringLiteral("Тест %1 пропущен: %2").arg(QFileInfo(file->path).fileName(), problem);
    }
    return tests;
}

QStringList linesOf(const FolderFile *file) { return platform::fromAnsiLines(platform::splitLines(bytesOf(file))); }

QByteArray ansi(const QString &text, const QString &what)
{
    bool ok = true;
    const QByteArray bytes = platform::toAnsi(text, &ok);
    if (!ok)
        platform::raise(QStringLiteral("%1 «%2» не записать в кодировке Windows-1251").arg(what, text));
    return bytes;
}

void replace(const QString &full, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(full).absolutePath());
    QString reason;
    if (!platform::replaceFile(full, content, &reason))
        platform::raise(platform::refusalMessage(full, reason));
}

// The files of the folder that init keeps, read once: what the server is
// given is read from these same bytes. Unreadable ones raise, but for a test
// file, whose test is left out.
class FolderReader {
public:
    explicit FolderReader(const platform::Course &course) : course_(course) {}

    // The file at a data path; false when it is missing or outside the folder.
    bool keep(const QByteArray &dataPath)
    {
        const QString full = course_.path(dataPath);
        const QString relative = QDir(course_.root()).relativeFilePath(full);
        if (keyOf(relative).isEmpty())
            return false;
        const platform::FileRead read = platform::readDataFile(full);
        if (read.status == platform::FileRead::Missing)
            return false;
        if (read.status != platform::FileRead::Ok)
            platform::raise(platform::refusalMessage(full, read.reason));
        files_.append({relative, read.bytes});
        return true;
    }

    void keepTests(QStringList &notes)
    {
        const QDir folder(course_.path(QByteArray(quiz::kTestFolder)));
        for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name)) {
            const platform::FileRead read = platform::readDataFile(file.absoluteFilePath());
            if (read.status == platform::FileRead::Ok)
                files_.append({QDir(course_.root()).relativeFilePath(file.absoluteFilePath()), read.bytes});
            else
                notes << QStringLiteral("Тест %1 пропущен: %2")
                             .arg(file.fileName(), platform::refusalMessage(file.absoluteFilePath(), read.reason));
        }
    }

    const QList<FolderFile> &files() const { return files_; }

private:
    const platform::Course &course_;
    QList<FolderFile> files_;
};

} // namespace

std::optional<FolderTest> readTestFile(const QString &testFile, const QByteArray &name, QString &problem)
{
    const std::optional<QByteArray> bytes =
        platform::fileExists(testFile) ? std::optional(platform::readIniContent(testFile)) : std::nullopt;
    return testOfContent(bytes, name, testFile, problem);
}

FolderContent contentOfFiles(const QList<FolderFile> &files)
{
    const KeptFiles kept(files);
    FolderContent content;
    const access::AdminSettings admin =
        access::parseAdminSettings(platform::splitLines(bytesOf(kept.find(access::kAdminSettingsFile))).value(0));
    content.adminLogin = platform::fromAnsi(admin.login);
    content.adminPassword = platform::fromAnsi(admin.password);
    content.testLogPath = platform::fromAnsi(admin.testLogPath);
    content.users = usersOf(bytesOf(kept.find(access::kUserListFile)), bytesOf(kept.find(access::kUserRegistryFile)),
                            content.notes);
    content.tests = testsOf(kept, content.notes);
    if (!admin.testLogPath.isEmpty()) {
        content.logLines = linesOf(kept.find(admin.testLogPath));
        content.answersLines = linesOf(kept.find(quiz::answersFileOf(admin.testLogPath)));
    }
    return content;
}

FolderContent readCourseFolder(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        platform::raise(QStringLiteral("Папка курса «%1» не найдена").arg(QDir::toNativeSeparators(folder)));
    const platform::Course course(folder);
    FolderReader reader(course);
    QStringList unreadTests;
    try {
        if (!reader.keep(access::kAdminSettingsFile))
            platform::raise(QStringLiteral("файл не найден"));
    } catch (const platform::PlatformError &e) {
        platform::raise(
            QStringLiteral("В папке %1 не прочитать настройки администратора %2: %3")
                .arg(QDir::toNativeSeparators(folder), QString::fromLatin1(access::kAdminSettingsFile), e.message()));
    }
    const QByteArray logPath =
        access::parseAdminSettings(platform::splitLines(reader.files().first().bytes).value(0)).testLogPath;
    reader.keep(access::kUserListFile);
    reader.keep(access::kUserRegistryFile);
    reader.keep(quiz::kCourseSettingsFile);
    reader.keepTests(unreadTests);
    if (!logPath.isEmpty()) {
        reader.keep(logPath);
        reader.keep(quiz::answersFileOf(logPath));
    }
    FolderContent content = contentOfFiles(reader.files());
    // A log outside the folder is not kept: its lines are read where it lies.
    if (!logPath.isEmpty() && !KeptFiles(reader.files()).find(logPath)) {
        for (const QByteArray &path : {logPath, quiz::answersFileOf(logPath)}) {
            const QString full = course.path(path);
            const QStringList lines =
                QFileInfo::exists(full) ? platform::fromAnsiLines(platform::loadLines(full)) : QStringList();
            (path == logPath ? content.logLines : content.answersLines) = lines;
        }
    }
    const quiz::CourseSettingsRead settings = quiz::readCourseSettings(course);
    content.course = settings.settings;
    if (!settings.problem.isEmpty())
        content.notes.prepend(settings.problem);
    content.notes += unreadTests;
    content.originals = reader.files();
    return content;
}

namespace {

QByteArray linesText(const QStringList &lines, const QString &what)
{
    QByteArray text;
    for (const QString &line : lines)
        text += ansi(line, what) + "\r\n";
    return text;
}

// A line added to a list file: after a line break when its last line has none.
void appendLine(QByteArray &text, const QByteArray &line)
{
    if (!text.isEmpty() && !text.endsWith('\n') && !text.endsWith('\r'))
        text += "\r\n";
    text += line + "\r\n";
}

// The list without the lines naming these users, in any letter case; every
// other line keeps its bytes and its line end.
QByteArray withoutLines(const QByteArray &list, const QList<QByteArray> &names)
{
    if (names.isEmpty())
        return list;
    QByteArray kept;
    for (qsizetype begin = 0; begin < list.size();) {
        const platform::LineBounds line = platform::lineAt(list, begin);
        const QByteArray text = list.mid(line.begin, line.end - line.begin);
        if (std::none_of(names.cbegin(), names.cend(),
                         [&](const QByteArray &name) { return platform::equalsIgnoreCaseAnsi(text, name); }))
            kept += list.mid(line.begin, line.next - line.begin);
        begin = line.next;
    }
    return kept;
}

// What export writes: each file from its kept bytes when there are some, at
// the path the folder spelt it with.
class FolderWriter {
public:
    FolderWriter(const platform::Course &course, const QList<FolderFile> &originals) : course_(course), kept_(originals)
    {
    }

    const FolderFile *kept(const QByteArray &dataPath) const { return kept_.find(dataPath); }

    void write(const QByteArray &dataPath, const QByteArray &content)
    {
        const FolderFile *file = kept_.find(dataPath);
        if (file)
            written_.insert(file);
        replace(file ? course_.path(file->path) : course_.path(dataPath), content);
    }

    // The kept files nothing else wrote, as they were: a test the server
    // could not take, the log of a path the server no longer uses.
    void writeTheRest()
    {
        for (const FolderFile &file : kept_.all()) {
            if (!written_.contains(&file))
                replace(course_.path(file.path), file.bytes);
        }
    }

private:
    const platform::Course &course_;
    KeptFiles kept_;
    QSet<const FolderFile *> written_;
};

// users.ini and the list, from their kept bytes: the sections and lines of
// users removed on the server go, as a removal takes them; a user of both
// gets only the values the server changed (a password not kept, a grade, a
// run count); a new one gets its section and line at the end, as a
// registration writes them. Everything else keeps its bytes: a grade such as
// «260» that the server holds as 4 stays while the server keeps the 4.
void writeUsers(FolderWriter &writer, const QList<FolderUser> &before, const QList<FolderUser> &users,
                const QString &password)
{
    QByteArray registry = bytesOf(writer.kept(access::kUserRegistryFile));
    QByteArray list = bytesOf(writer.kept(access::kUserListFile));
    QHash<QString, const FolderUser *> known;
    for (const FolderUser &user : before)
        known.insert(user.name, &user);
    QSet<QString> present;
    for (const FolderUser &user : users)
        present.insert(user.name);
    QList<QByteArray> removed;
    for (const FolderUser &user : before) {
        if (!present.contains(user.name)) {
            removed.append(platform::toAnsi(user.name));
            platform::iniEraseSection(registry, removed.last());
        }
    }
    list = withoutLines(list, removed);
    for (const FolderUser &user : users) {
        const QByteArray section = ansi(user.name, QStringLiteral("Имя"));
        const FolderUser *old = known.value(user.name);
        QList<access::EncodedWrite> writes;
        if (!user.passwordKept)
            writes.append({section, "password", ansi(password, QStringLiteral("Пароль"))});
        for (int n = 1; n <= 12; ++n) {
            if (!old || old->grades[size_t(n)] != user.grades[size_t(n)])
                writes.append({section, access::testKey(n), QByteArray::number(user.grades[size_t(n)])});
        }
        for (int n = 1; n <= 12; ++n) {
            if (old ? old->runs[size_t(n)] != user.runs[size_t(n)] : user.runs[size_t(n)] > 0)
                writes.append({section, access::runsKey(n), QByteArray::number(user.runs[size_t(n)])});
        }
        if (old) {
            access::setEncodedValuesIn(registry, writes);
        } else {
            // A section without a password that no user owned gives way, as at a registration.
            platform::iniEraseSection(registry, section);
            access::appendEncodedSectionIn(registry, writes);
            appendLine(list, section);
        }
    }
    // users.ini before the list, as registration writes them.
    writer.write(access::kUserRegistryFile, registry);
    writer.write(access::kUserListFile, list);
}

// tumb.db: its first line's fields the server changed, every other byte as
// it was (the line's end, the lines after it, text after a third "|").
QByteArray adminSettingsText(const FolderFile *kept, const FolderContent &before, const FolderContent &content,
                             const QString &password)
{
    const QByteArray bytes = bytesOf(kept);
    const platform::LineBounds first = platform::lineAt(bytes, 0);
    QList<QByteArray> fields = bytes.left(first.end).split('|');
    const auto set = [&](qsizetype field, const QByteArray &value) {
        while (fields.size() <= field)
            fields.append(QByteArray());
        fields[field] = value;
    };
    if (!kept || content.adminLogin != before.adminLogin)
        set(0, ansi(content.adminLogin, QStringLiteral("Логин")));
    if (!content.adminPasswordKept)
        set(1, ansi(password, QStringLiteral("Пароль")));
    if (!kept || content.testLogPath != before.testLogPath)
        set(2, ansi(content.testLogPath, QStringLiteral("Путь")));
    return fields.join('|') + (kept ? bytes.mid(first.end) : QByteArrayLiteral("\r\n"));
}

// A log from its kept bytes when the server's lines begin with those init
// read there (the server only appends): the lines added, each with CR LF.
QByteArray logText(const FolderFile *kept, const QStringList &before, const QStringList &lines, const QString &what)
{
    if (!kept || lines.size() < before.size() || !std::equal(before.cbegin(), before.cend(), lines.cbegin()))
        return linesText(lines, what);
    QByteArray text = kept->bytes;
    for (const QString &line : lines.mid(before.size()))
        appendLine(text, ansi(line, what));
    return text;
}

QByteArray testText(const FolderTest &test)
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
    return content;
}

// A test file the server holds as init read it keeps its bytes (sections
// past vsego, line ends, keys it lacked); one installed there since is
// written as the server holds it.
void writeTests(FolderWriter &writer, const QList<FolderTest> &before, const QList<FolderTest> &tests)
{
    for (const FolderTest &test : tests) {
        const QByteArray path = quiz::testFileOf(test.name);
        const auto old =
            std::find_if(before.cbegin(), before.cend(), [&](const FolderTest &t) { return t.name == test.name; });
        const bool same = writer.kept(path) && old != before.cend() && old->content == test.content;
        writer.write(path, same ? writer.kept(path)->bytes : testText(test));
    }
}

} // namespace

bool needsCommonPassword(const FolderContent &content)
{
    return !content.adminPasswordKept
           || std::any_of(content.users.cbegin(), content.users.cend(),
                          [](const FolderUser &user) { return !user.passwordKept; });
}

void writeCourseFolder(const QString &folder, const FolderContent &content, const QString &password)
{
    // tumb.db separates its fields by "|", and users.ini keeps one value a line.
    if (needsCommonPassword(content)
        && (password.isEmpty() || password.contains(u'|') || password.contains(u'\n') || password.contains(u'\r')))
        platform::raise(
            QStringLiteral("Пароль для папки не может быть пустым и не может содержать «|» или перевод строки"));
    if (!QDir().mkpath(folder))
        platform::raise(QStringLiteral("Папка курса «%1» не создана").arg(QDir::toNativeSeparators(folder)));
    const platform::Course course(folder);
    // What init read from the kept files: only what the server holds otherwise is written.
    const FolderContent before = contentOfFiles(content.originals);
    FolderWriter writer(course, content.originals);
    writeUsers(writer, before.users, content.users, password);
    writer.write(access::kAdminSettingsFile,
                 adminSettingsText(writer.kept(access::kAdminSettingsFile), before, content, password));
    const FolderFile *settings = writer.kept(quiz::kCourseSettingsFile);
    if (settings)
        writer.write(quiz::kCourseSettingsFile, settings->bytes);
    if (!settings || quiz::readCourseSettings(course).settings != content.course)
        quiz::writeCourseSettings(course, content.course);
    if (!content.testLogPath.isEmpty()) {
        const QByteArray log = ansi(content.testLogPath, QStringLiteral("Путь"));
        const QByteArray oldLog = platform::toAnsi(before.testLogPath);
        const FolderFile *keptLog = oldLog.isEmpty() ? nullptr : writer.kept(oldLog);
        const FolderFile *keptAnswers = oldLog.isEmpty() ? nullptr : writer.kept(quiz::answersFileOf(oldLog));
        writer.write(log, logText(keptLog, before.logLines, content.logLines, QStringLiteral("Строка журнала")));
        writer.write(quiz::answersFileOf(log),
                     logText(keptAnswers, before.answersLines, content.answersLines, QStringLiteral("Строка ответов")));
    }
    writeTests(writer, before.tests, content.tests);
    writer.writeTheRest();
}

} // namespace larendo::server
