/*
 * Decides which folder the program works in and prepares it. chooseCourseFolder tries, in order,
 * one command-line argument, the first settings file with a course= value, the current directory,
 * and then the user's own copy of the bundled course. Whenever the choice turns out to be the
 * bundled course itself, the user's copy is used instead. openCourseFolder makes that copy when
 * needed through copyCourse and checks the folder can be read. chooseServer and readServerAddress
 * pick and check a class-server address from --server or a server= setting.
 */
#include "coursefolder.h"

#include "textfile.h"

#include "error.h"
#include "wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>

#ifndef LARENDO_BUNDLED_COURSE
#define LARENDO_BUNDLED_COURSE "../share/larendo/course"
#endif

namespace larendo::platform {

namespace {

// Paths in messages are cleaned and use native separators.
QString shown(const QString &path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

CourseFolderChoice chosen(const QString &folder, CourseFolderSource source, const QString &settingsFile = {})
{
    // makeUserCopy false and an empty error: the folder is used as it is.
    return {QDir::cleanPath(folder), false, {}, source, settingsFile};
}

// Callers test error.isEmpty(), so a non-empty error marks a refusal.
CourseFolderChoice refused(const QString &error) { return {{}, false, error, {}, {}}; }

// True when both name the same existing folder.
bool sameFolder(const QString &a, const QString &b)
{
    // canonicalFilePath is empty for a path that does not exist, so two missing paths never
    // compare equal; symbolic links are resolved.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// The user's own course folder: used when it is a course, to be made when absent.
CourseFolderChoice userCourse(const CourseFolderPlaces &places)
{
    if (isCourseFolder(places.userCourse))
        return chosen(places.userCourse, CourseFolderSource::UserCopy);
    // Something at that path without a data folder is refused rather than copied over.
    if (QFileInfo::exists(places.userCourse))
        return refused(QStringLiteral("Папка «%1» не является папкой курса: в ней нет папки data. Удалите её, "
                                      "и программа создаст её заново из прилагаемого курса, или укажите папку "
                                      "курса при запуске.")
                           .arg(shown(places.userCourse)));
    if (!isCourseFolder(places.bundledCourse))
        return refused(QStringLiteral("Не найден прилагаемый курс «%1». Запустите программу в папке курса или "
                                      "укажите папку курса при запуске.")
                           .arg(shown(places.bundledCourse)));
    // makeUserCopy is true: openCourseFolder copies the bundled course here before use.
    return {QDir::cleanPath(places.userCourse), true, {}, CourseFolderSource::UserCopy, {}};
}

// The setting "course" of one settings file: a line "course=<path>"; blank
// lines, "#" and ";" comments and section headers are passed over. Empty
// when the file or the setting is absent or the value is empty.
struct Setting {
    QString value;
    QString error; // the file is there but cannot be read
};

Setting courseSetting(const QString &file, QStringView key = u"course")
{
    // A missing file counts as no setting; any other failure becomes an error.
    const FileRead read = readDataFile(file);
    if (read.status == FileRead::Missing)
        return {};
    if (read.status != FileRead::Ok)
        return {{}, QStringLiteral("Не удалось прочитать файл настроек «%1»: %2.").arg(shown(file), read.reason)};
    // A configuration file of the system: UTF-8, unlike the course's data files.
    const QStringList lines = splitLines(QString::fromUtf8(read.bytes));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        const qsizetype equals = line.indexOf(u'=');
        // A key must come before the "=": "course = /srv/k" gives "/srv/k". The first matching
        // line wins, in any section, and "#course=x" has the key "#course", so it never matches.
        if (equals > 0 && line.left(equals).trimmed() == key)
            return {line.mid(equals + 1).trimmed(), {}};
    }
    return {};
}

// A folder named by the user: an argument (relative to the current directory)
// or a setting (absolute). what names it in the messages.
CourseFolderChoice namedFolder(const QString &folder, const QString &given, const QString &what)
{
    // An empty name counts as not found.
    if (given.isEmpty() || !QFileInfo(folder).isDir())
        return refused(
            QStringLiteral("Папка курса «%1»%2 не найдена.").arg(given.isEmpty() ? given : shown(folder), what));
    if (!isCourseFolder(folder))
        return refused(
            QStringLiteral("Папка «%1»%2 не является папкой курса: в ней нет папки data.").arg(shown(folder), what));
    // Marked as an argument; chooseCourseFolder relabels it when the name came from a settings
    // file.
    return chosen(folder, CourseFolderSource::Argument);
}

// Copies every entry below from into the existing folder to; files become writable by their owner.
void copyTree(const QString &from, const QString &to)
{
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        const QString target = to + u'/' + source.relativeFilePath(entry);
        const QString folder = it.fileInfo().isDir() ? target : QFileInfo(target).absolutePath();
        // The folder is made for each entry, a file's parent included, so the order entries come
        // in does not matter.
        if (!QDir().mkpath(folder))
            raise(QStringLiteral("не удалось создать папку «%1»").arg(shown(folder)));
        if (it.fileInfo().isDir())
            continue;
        if (!QFile::copy(entry, target))
            raise(QStringLiteral("не удалось скопировать файл «%1»").arg(shown(entry)));
        // QFile::copy keeps the source permissions, so read-only installed files get owner read
        // and write here.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// The user's own course: on Windows on this computer only (%LOCALAPPDATA%\Larendo),
// not in the roaming profile that is copied at every sign-in.
QString userCourseFolder()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Larendo/course");
#else
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/course");
#endif
}

} // namespace

bool isCourseFolder(const QString &folder)
{
    // Empty means no place, so it is never a course.
    if (folder.isEmpty())
        return false;
    // Hidden folders count and the name is matched ignoring case, so "Data" or "DATA" also marks a
    // course.
    const QStringList folders = QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    return std::any_of(folders.begin(), folders.end(),
                       [](const QString &name) { return name.compare(u"data", Qt::CaseInsensitive) == 0; });
}

CourseFolderPlaces installedPlaces()
{
    QStringList settingsFiles;
    // The user's location comes first in this list, so its file wins, because the first file with
    // a value is used; removeDuplicates keeps the first copy.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        settingsFiles.append(folder + QStringLiteral("/larendo/larendo.conf"));
    settingsFiles.removeDuplicates();
    // The bundled course is found relative to the executable's folder: /usr/bin with
    // "../share/larendo/course" gives /usr/share/larendo/course.
    return {QDir::currentPath(), userCourseFolder(),
            QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + QStringLiteral(LARENDO_BUNDLED_COURSE)),
            settingsFiles};
}

QString originText(const CourseFolderChoice &choice)
{
    switch (choice.source) {
    case CourseFolderSource::Argument:
        return QStringLiteral("указана при запуске программы");
    case CourseFolderSource::SettingsFile:
        return QStringLiteral("указана в файле настроек %1").arg(shown(choice.settingsFile));
    case CourseFolderSource::CurrentDirectory:
        return QStringLiteral("папка, в которой запущена программа");
    case CourseFolderSource::UserCopy:
        // Falls through to the text after the switch.
        break;
    }
    return QStringLiteral("собственная копия прилагаемого курса");
}

CourseFolderChoice chooseCourseFolder(const QStringList &arguments, const CourseFolderPlaces &places)
{
    // More than one argument is refused, with their count in the message.
    if (arguments.size() > 1)
        return refused(
            QStringLiteral("Программе указывается одна папка курса, а указано аргументов: %1.").arg(arguments.size()));
    // The installed course is only ever copied: whoever names it works in the copy.
    if (arguments.size() == 1) {
        const QString given = arguments.first();
        // A relative argument is resolved against places.currentDirectory.
        const CourseFolderChoice choice = namedFolder(QDir(places.currentDirectory).absoluteFilePath(given), given, {});
        // Refusals and any folder other than the bundled course are returned as is; naming the
        // bundled course leads to the user's copy.
        if (!choice.error.isEmpty() || !sameFolder(choice.folder, places.bundledCourse))
            return choice;
        return userCourse(places);
    }
    for (const QString &file : places.settingsFiles) {
        const Setting setting = courseSetting(file);
        // An unreadable settings file ends the search instead of passing to the next file.
        if (!setting.error.isEmpty())
            return refused(setting.error);
        if (setting.value.isEmpty())
            continue;
        const QString where = QStringLiteral(", указанная в файле настроек «%1»,").arg(shown(file));
        // A relative value such as "course=kurs" is refused.
        if (QDir::isRelativePath(setting.value))
            return refused(
                QStringLiteral("Папка курса в файле настроек «%1» должна быть указана полным путём, а указано "
                               "«%2».")
                    .arg(shown(file), setting.value));
        CourseFolderChoice choice = namedFolder(setting.value, setting.value, where);
        if (!choice.error.isEmpty() || !sameFolder(choice.folder, places.bundledCourse)) {
            // The source and file are set on refusals as well as on a chosen folder.
            choice.source = CourseFolderSource::SettingsFile;
            choice.settingsFile = QDir::cleanPath(file);
            return choice;
        }
        // Only the first file with a value is used; later files are not read.
        return userCourse(places);
    }
    // The current directory is used only when it is a course and not the bundled one.
    if (isCourseFolder(places.currentDirectory) && !sameFolder(places.currentDirectory, places.bundledCourse))
        return chosen(places.currentDirectory, CourseFolderSource::CurrentDirectory);
    return userCourse(places);
}

ServerAddressRead readServerAddress(const QString &value)
{
    const QString form = QStringLiteral("https://ИМЯ:ПОРТ/#sha256=…");
    // An older setting named the database itself: the technician is told what names the gateway now.
    if (!value.startsWith(u"https://", Qt::CaseInsensitive)) {
        if (value.contains(u"://") && !value.startsWith(u"postgres", Qt::CaseInsensitive))
            return {{},
                    QStringLiteral("Адрес сервера класса должен начинаться с https://, как его печатает "
                                   "larendo-server: %1.")
                        .arg(form)};
        return {{},
                QStringLiteral("Параметр server= указывает подключение к базе данных, а компьютеры класса теперь "
                               "подключаются к шлюзу класса larendo-server. Укажите в server= адрес, который "
                               "larendo-server печатает при запуске: %1.")
                    .arg(form)};
    }
    // StrictMode makes a malformed address invalid rather than corrected.
    const QUrl url(value, QUrl::StrictMode);
    const QString fragment = url.fragment();
    // The fragment must be exactly sha256= and 64 hex digits, in either case.
    static const QRegularExpression hex(QStringLiteral("^sha256=([0-9A-Fa-f]{64})$"));
    const QRegularExpressionMatch pin = hex.match(fragment);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0 || !pin.hasMatch()
        || !(url.path().isEmpty() || url.path() == u"/") || !url.userInfo().isEmpty() || url.hasQuery())
        return {{},
                QStringLiteral("Адрес сервера класса записан неверно: нужен вид %1 с портом и 64 "
                               "шестнадцатеричными цифрами отпечатка сертификата, как его печатает larendo-server.")
                    .arg(form)};
    // The 64 digits become the 32 bytes of the pin.
    return {{url.host(), quint16(url.port()), QByteArray::fromHex(pin.captured(1).toLatin1())}, {}};
}

ServerChoice chooseServer(const QStringList &arguments, const CourseFolderPlaces &places)
{
    ServerChoice choice;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Other arguments are kept in order for the course choice; with repeated --server the last
        // value wins.
        if (arguments[i] != u"--server") {
            choice.arguments.append(arguments[i]);
            continue;
        }
        // A missing or blank value after --server ends with an error.
        if (i + 1 >= arguments.size() || arguments[i + 1].trimmed().isEmpty()) {
            choice.error = QStringLiteral("После --server указывается адрес сервера класса.");
            return choice;
        }
        choice.server = arguments[++i].trimmed();
    }
    // Settings files are read only when no --server was given, and the first file with a server=
    // value ends the loop.
    for (qsizetype i = 0; choice.server.isEmpty() && i < places.settingsFiles.size(); ++i) {
        const QString &file = places.settingsFiles[i];
        const Setting setting = courseSetting(file, u"server");
        if (!setting.error.isEmpty()) {
            choice.error = setting.error;
            return choice;
        }
        if (!setting.value.isEmpty()) {
            choice.server = setting.value;
            choice.settingsFile = QDir::cleanPath(file);
        }
    }
    if (choice.server.isEmpty())
        return choice;
    // Only the check's error is used here; choice.server keeps the text as given.
    const QString error = readServerAddress(choice.server).error;
    // The message names where the address came from: the option or the settings file.
    if (!error.isEmpty())
        choice.error = choice.settingsFile.isEmpty()
                           ? QStringLiteral("--server: %1").arg(error)
                           : QStringLiteral("Файл настроек «%1»: %2").arg(shown(choice.settingsFile), error);
    return choice;
}

void copyCourse(const QString &from, const QString &to)
{
    // The parent is made first because the temporary folder is created inside it, so the rename
    // stays within one folder.
    const QString parent = QFileInfo(to).absolutePath();
    if (!QDir().mkpath(parent))
        raise(QStringLiteral("не удалось создать папку «%1»").arg(shown(parent)));
    // Copied aside and renamed into place, so that a copy cut short is never taken for a course.
    QTemporaryDir temp(parent + QStringLiteral("/.course-XXXXXX"));
    if (!temp.isValid())
        raise(QStringLiteral("не удалось создать папку в «%1»").arg(shown(parent)));
    copyTree(from, temp.path());
    // When the rename fails but a course is now at the target, it is taken; the temporary folder
    // and its partial copy are removed when temp goes out of scope.
    if (!QDir().rename(temp.path(), to) && !isCourseFolder(to)) // another start may have made it meanwhile
        raise(QStringLiteral("не удалось создать папку «%1»").arg(shown(to)));
}

CourseFolderChoice openCourseFolder(const QStringList &arguments, const CourseFolderPlaces &places)
{
    CourseFolderChoice choice = chooseCourseFolder(arguments, places);
    if (!choice.error.isEmpty())
        return choice;
    if (choice.makeUserCopy) {
        try {
            copyCourse(places.bundledCourse, choice.folder);
        } catch (const PlatformError &e) {
            // A copy failure becomes a refusal that names the folder and the cause.
            return refused(
                QStringLiteral("Не удалось создать папку курса «%1»: %2.").arg(shown(choice.folder), e.message()));
        }
    }
    // Readability is checked last, for chosen folders and new copies alike.
    if (!QDir(choice.folder).isReadable())
        return refused(QStringLiteral("Не удалось открыть папку курса «%1».").arg(shown(choice.folder)));
    return choice;
}

} // namespace larendo::platform
