/*
 * Builds a temporary tree and checks how the course folder is chosen and opened.
 * chooseCourseFolder picks it from an argument, the settings files, the current directory or the
 * user's own course. openCourseFolder also makes that own course as a copy of the bundled one.
 * chooseServer and readServerAddress pick and parse the class server address next to the folder.
 * Refusals must name the folder and leave the tree unchanged byte for byte, which snapshot
 * compares.
 */
#include "platform/coursefolder.h"

#include "support/tempdir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace larendo::platform;

namespace {

// Every entry below folder with its contents, to show that nothing changed.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        QFile file(entry);
        // Directories, and files that cannot be opened, are recorded as "<dir>". Contents are kept
        // as hex, so any byte compares and prints.
        const QByteArray bytes = it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : "<dir>";
        entries.append(QDir(folder).relativeFilePath(entry) + u'=' + QString::fromLatin1(bytes.toHex()));
    }
    // Sorted, so that the iterator's order does not make two equal trees look different.
    entries.sort();
    return entries;
}

QStringList entries(const QString &folder)
{
    // Only the names directly in folder, hidden ones included, without . and ..
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// A temporary tree: an installed course with read-only files, a user data
// directory without a course yet, an empty start folder, a class's course and a
// folder that is not a course.
class CourseFolder : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        // The data folder is what makes share/course a course. It stands as the bundled course.
        writeFile(QStringLiteral("share/course/users"), "");
        writeFile(QStringLiteral("share/course/data/info/tumb.db"), "admin|12345|data\\otchet.txt");
        writeFile(QStringLiteral("share/course/data/tests/test1.ini"), "[1]\r\n");
        writeFile(QStringLiteral("class/Course/DATA/help/sod.htm"), "class");
        writeFile(QStringLiteral("papers/notes.txt"), "not a course");
        // A file named data, not a folder, so papers/files must be refused as a course.
        writeFile(QStringLiteral("papers/files/data"), "a file named data is not a data folder");
        // empty is the start folder, and tests check that nothing is ever written in it.
        QDir().mkpath(path(QStringLiteral("empty")));
        // The installed files get read permissions only, so the tests can check that the user's
        // copy is made writable.
        QDirIterator it(path(QStringLiteral("share/course")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            QFile::setPermissions(it.next(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // In order: the current directory, the user's course (not made yet) and the bundled
        // course. The fourth member is left empty.
        places = {path(QStringLiteral("empty")),
                  path(QStringLiteral("home/larendo/course")),
                  path(QStringLiteral("share/course")),
                  {}};
    }

    CourseFolderPlaces places;

    // The places with the user's and the computer's settings files holding these (null: no such file).
    CourseFolderPlaces placesWithSettings(const QByteArray &user, const QByteArray &system)
    {
        CourseFolderPlaces at = places;
        at.settingsFiles = {path(QStringLiteral("config/larendo/larendo.conf")),
                            path(QStringLiteral("xdg/larendo/larendo.conf"))};
        // Index 0 is the user's file and 1 the computer's. Each is removed first, so one case's
        // file never leaks into the next.
        for (qsizetype i = 0; i < 2; ++i) {
            QFile::remove(at.settingsFiles[i]);
            // A null array means no file. A non-null empty one, such as "", writes an empty file,
            // as the no-setting-anywhere case needs.
            if (!(i == 0 ? user : system).isNull())
                writeFile(QDir(dir()).relativeFilePath(at.settingsFiles[i]), i == 0 ? user : system);
        }
        return at;
    }
};

TEST_F(CourseFolder, StartInAnEmptyFolderMakesAndOpensTheUsersOwnCourse)
{
    const QString startedIn = QDir::currentPath();
    // No argument and an empty start folder: the user's course is made from the bundled one, and
    // makeUserCopy says so.
    const CourseFolderChoice first = openCourseFolder({}, places);
    ASSERT_EQ(first.error, QString());
    EXPECT_EQ(first.folder, places.userCourse);
    EXPECT_TRUE(first.makeUserCopy);
    EXPECT_EQ(QDir::currentPath(), startedIn) << "the current directory is never changed";
    // The copy holds the same names and bytes as the bundled course.
    EXPECT_EQ(snapshot(places.userCourse), snapshot(places.bundledCourse));
    EXPECT_TRUE(snapshot(places.currentDirectory).isEmpty()); // nothing written where it was started
    // Only course remains in home/larendo, so no temporary copy is left beside it.
    EXPECT_EQ(entries(path(QStringLiteral("home/larendo"))),
              QStringList{QStringLiteral("course")}); // no copy left aside
    // Every copied file is writable by its owner, although the bundled files were read-only.
    QDirIterator it(places.userCourse, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_TRUE(QFile::permissions(it.next()) & QFileDevice::WriteOwner) << it.filePath().toStdString();

    // The next start uses the copy as it is now.
    writeFile(QStringLiteral("home/larendo/course/users"), "Иванов\r\n");
    // With the copy already there, it is opened as it stands and not made again.
    const CourseFolderChoice second = openCourseFolder({}, places);
    EXPECT_EQ(second.folder, places.userCourse);
    EXPECT_FALSE(second.makeUserCopy);
    EXPECT_EQ(readFile(QStringLiteral("home/larendo/course/users")), "Иванов\r\n");
}

TEST_F(CourseFolder, ChoosesTheArgumentThenTheCurrentDirectoryThenTheUsersCourse)
{
    // A user course with a data folder already exists, so falling back to it needs no copy, and
    // makeUserCopy stays false in every case.
    QDir().mkpath(path(QStringLiteral("home/larendo/course/data")));
    struct Case {
        const char *name;
        QStringList arguments;
        QString currentDirectory;
        QString expected;
    } cases[] = {
        {"absolute-argument",
         {path(QStringLiteral("class/Course"))},
         places.currentDirectory,
         path(QStringLiteral("class/Course"))},
        {"relative-argument", {QStringLiteral("class/Course/")}, dir(), path(QStringLiteral("class/Course"))},
        {"argument-before-course-at-hand",
         {path(QStringLiteral("class/Course"))},
         places.bundledCourse,
         path(QStringLiteral("class/Course"))},
        {"current-directory", {}, path(QStringLiteral("class/Course")), path(QStringLiteral("class/Course"))},
        {"not-a-course-at-hand", {}, path(QStringLiteral("papers")), places.userCourse},
        // The installed course is read-only: its user works in a copy.
        {"installed-course-at-hand", {}, places.bundledCourse, places.userCourse},
        {"installed-course-as-argument", {places.bundledCourse}, places.currentDirectory, places.userCourse},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the current directory changes per case. A relative argument such as class/Course/
        // is resolved against it, and the trailing slash is dropped.
        CourseFolderPlaces at = places;
        at.currentDirectory = c.currentDirectory;
        const CourseFolderChoice choice = chooseCourseFolder(c.arguments, at);
        EXPECT_EQ(choice.error, QString());
        EXPECT_EQ(choice.folder, c.expected);
        EXPECT_FALSE(choice.makeUserCopy);
    }
}

// A technician names a class's folder once in the computer's settings file; a
// user's own file takes precedence, and an argument comes above both.
TEST_F(CourseFolder, SettingsFilesNameTheFolderBelowTheArgument)
{
    // other/course gets a data folder, so it counts as a course.
    writeFile(QStringLiteral("other/course/data/x"), "");
    const QString classCourse = path(QStringLiteral("class/Course"));
    const QString other = path(QStringLiteral("other/course"));
    const QString userFile = path(QStringLiteral("config/larendo/larendo.conf"));
    const QString systemFile = path(QStringLiteral("xdg/larendo/larendo.conf"));
    struct Case {
        const char *name;
        QByteArray user, system; // null: no such file
        QStringList arguments;
        QString currentDirectory;
        QString expected;
        CourseFolderSource source;
        QString settingsFile;
    } cases[] = {
        {"system",
         {},
         "# класс 5\n[General]\ncourse = " + classCourse.toUtf8() + "\n",
         {},
         dir(),
         classCourse,
         CourseFolderSource::SettingsFile,
         systemFile},
        {"user-before-system",
         "course=" + other.toUtf8() + "/\r\n",
         "course=" + classCourse.toUtf8(),
         {},
         dir(),
         other,
         CourseFolderSource::SettingsFile,
         userFile},
        {"user-without-setting",
         "; nothing\ncourse=\n",
         "course=" + classCourse.toUtf8(),
         {},
         dir(),
         classCourse,
         CourseFolderSource::SettingsFile,
         systemFile},
        {"argument-above-both",
         "course=" + other.toUtf8(),
         "course=" + other.toUtf8(),
         {classCourse},
         dir(),
         classCourse,
         CourseFolderSource::Argument,
         {}},
        {"before-course-at-hand",
         {},
         "course=" + classCourse.toUtf8(),
         {},
         other,
         classCourse,
         CourseFolderSource::SettingsFile,
         systemFile},
        {"installed-course-named",
         {},
         "course=" + places.bundledCourse.toUtf8(),
         {},
         dir(),
         places.userCourse,
         CourseFolderSource::UserCopy,
         {}},
        {"no-files", {}, {}, {}, other, other, CourseFolderSource::CurrentDirectory, {}},
        {"no-setting-anywhere", "", "", {}, dir(), places.userCourse, CourseFolderSource::UserCopy, {}},
    };
    // The expected order is argument, then the user's file, then the computer's file, then the
    // current directory. An empty course= counts as no setting. Naming the bundled course, by any
    // route, yields the user's copy.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CourseFolderPlaces at = placesWithSettings(c.user, c.system);
        at.currentDirectory = c.currentDirectory;
        const CourseFolderChoice choice = chooseCourseFolder(c.arguments, at);
        EXPECT_EQ(choice.error, QString());
        EXPECT_EQ(choice.folder, c.expected);
        EXPECT_EQ(choice.source, c.source);
        EXPECT_EQ(choice.settingsFile, c.settingsFile);
    }

    CourseFolderChoice fromSettings;
    fromSettings.source = CourseFolderSource::SettingsFile;
    fromSettings.settingsFile = systemFile;
    // originText words the source for the user. For a settings file it names that file in native
    // form.
    EXPECT_EQ(originText(fromSettings), QStringLiteral("указана в файле настроек %1").arg(native(systemFile)));
}

// The class server is named beside the course folder: on the command line
// before the settings files, the user's before the computer's.
TEST_F(CourseFolder, TheClassServerIsNamedByArgumentOrSettingAndLeavesTheFolderArgument)
{
    const QString userFile = path(QStringLiteral("config/larendo/larendo.conf"));
    const QString systemFile = path(QStringLiteral("xdg/larendo/larendo.conf"));
    const QString classCourse = path(QStringLiteral("class/Course"));
    // The pin is #sha256= followed by 64 hex digits. Each server address is a host and port with
    // this pin and no path.
    const QString pin = QStringLiteral("#sha256=") + QString(64, u'a');
    const QString room5 = QStringLiteral("https://room5:8443/") + pin;
    const QString db = QStringLiteral("https://db.school.local:443/") + pin;
    const QString other = QStringLiteral("https://[fe80::1]:9000/") + pin;
    struct Case {
        const char *name;
        QByteArray user, system; // null: no such file
        QStringList arguments;
        QString server;
        QString settingsFile;
        QStringList left;
    } cases[] = {
        {"none", {}, "course=" + classCourse.toUtf8(), {}, {}, {}, {}},
        {"system", {}, "course=" + classCourse.toUtf8() + "\nserver = " + db.toUtf8() + "\n", {}, db, systemFile, {}},
        {"user-before-system", "server=" + room5.toUtf8() + "\n", "server=" + db.toUtf8(), {}, room5, userFile, {}},
        {"argument-before-both",
         "server=" + room5.toUtf8(),
         {},
         {QStringLiteral("--server"), other, classCourse},
         other,
         {},
         {classCourse}},
        {"folder-before-the-option",
         {},
         {},
         {classCourse, QStringLiteral("--server"), other},
         other,
         {},
         {classCourse}},
    };
    // choice.arguments is what remains after --server and its value are taken out, so the folder
    // argument passes on wherever the option stands.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CourseFolderPlaces at = placesWithSettings(c.user, c.system);
        const ServerChoice choice = chooseServer(c.arguments, at);
        EXPECT_EQ(choice.error, QString());
        EXPECT_EQ(choice.server, c.server);
        EXPECT_EQ(choice.settingsFile, c.settingsFile);
        EXPECT_EQ(choice.arguments, c.left);
    }
    // --server as the last argument has no value and is refused.
    EXPECT_FALSE(chooseServer({QStringLiteral("--server")}, places).error.isEmpty()) << "the option without its value";
    // The host is lowered to room5, and the 64 upper-case digits A decode to 32 bytes of 0xAA.
    const ServerAddressRead read = readServerAddress(QStringLiteral("https://Room5:8443/#sha256=") + QString(64, u'A'));
    EXPECT_EQ(read.error, QString());
    EXPECT_EQ(read.address.host, QStringLiteral("room5"));
    EXPECT_EQ(read.address.port, 8443);
    EXPECT_EQ(read.address.sha256, QByteArray(32, char(0xAA)));
}

// The setting names the class gateway as larendo-server prints it; an older
// setting named the database, and the technician is told what names the gateway now.
TEST_F(CourseFolder, AServerSettingThatNamesNoGatewayIsRefusedWithWhatToWrite)
{
    const QString hex(64, u'0');
    struct Case {
        const char *name;
        QString value;
        bool database; // told that the setting now names the gateway, not the database
    } const cases[] = {
        {"conninfo", QStringLiteral("host=db dbname=class user=larendo_class password=secret"), true},
        {"service", QStringLiteral("service=room5"), true},
        {"postgres-uri", QStringLiteral("postgresql://larendo_class@db/class"), true},
        {"plain-http", QStringLiteral("http://db:8443/#sha256=") + hex, false},
        {"no-pin", QStringLiteral("https://db:8443/"), false},
        {"short-pin", QStringLiteral("https://db:8443/#sha256=") + hex.left(63), false},
        {"not-hex", QStringLiteral("https://db:8443/#sha256=") + QString(64, u'g'), false},
        {"no-port", QStringLiteral("https://db/#sha256=") + hex, false},
        {"a-path", QStringLiteral("https://db:8443/v1/#sha256=") + hex, false},
        {"a-login", QStringLiteral("https://user:pw@db:8443/#sha256=") + hex, false},
    };
    // Each value is tried as an argument, where the error begins with --server: and shows the form
    // to write. It is also tried as a user setting, where the error names larendo.conf. Only
    // database connection strings get the note about the database, and their password is never
    // echoed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ServerChoice argument = chooseServer({QStringLiteral("--server"), c.value}, places);
        EXPECT_TRUE(argument.error.startsWith(QStringLiteral("--server: "))) << qPrintable(argument.error);
        EXPECT_EQ(argument.error.contains(QStringLiteral("подключение к базе данных")), c.database)
            << qPrintable(argument.error);
        EXPECT_TRUE(argument.error.contains(QStringLiteral("https://ИМЯ:ПОРТ/#sha256=")));
        EXPECT_FALSE(argument.error.contains(QStringLiteral("secret"))) << "a password in the old setting is not shown";
        const ServerChoice setting = chooseServer({}, placesWithSettings("server=" + c.value.toUtf8(), {}));
        EXPECT_TRUE(setting.error.contains(QStringLiteral("larendo.conf"))) << qPrintable(setting.error);
    }
}

TEST_F(CourseFolder, RefusalNamesTheFolderAndWritesNothing)
{
    // Four settings files: a missing absolute folder, a folder without data, a relative path, and
    // a directory named larendo.conf that cannot be read as a file.
    writeFile(QStringLiteral("settings/missing/larendo.conf"), "course=/nowhere/course\n");
    writeFile(QStringLiteral("settings/papers/larendo.conf"), "course=" + path(QStringLiteral("papers")).toUtf8());
    writeFile(QStringLiteral("settings/relative/larendo.conf"), "course=class/Course");
    QDir().mkpath(path(QStringLiteral("settings/folder/larendo.conf")));
    // Places with just that one settings file, so only it is read.
    const auto withSettings = [&](const char *name) {
        CourseFolderPlaces at = places;
        at.settingsFiles = {path(QStringLiteral("settings/%1/larendo.conf").arg(QLatin1String(name)))};
        return at;
    };
    // The %1 stays open for the case's folder name and is filled in by each case.
    const QString settings = path(QStringLiteral("settings/%1/larendo.conf"));
    // Relative arguments resolve against the current directory, here empty, so ../papers names
    // papers and nowhere names empty/nowhere. A file given as the folder counts as not found.
    struct Case {
        const char *name;
        QStringList arguments;
        CourseFolderPlaces places;
        QString expected;
    } cases[] = {
        {"not-a-course",
         {QStringLiteral("../papers")},
         places,
         QStringLiteral("Папка «%1» не является папкой курса: в ней нет папки data.")
             .arg(native(path(QStringLiteral("papers"))))},
        {"data-is-a-file",
         {path(QStringLiteral("papers/files"))},
         places,
         QStringLiteral("Папка «%1» не является папкой курса: в ней нет папки data.")
             .arg(native(path(QStringLiteral("papers/files"))))},
        {"missing",
         {QStringLiteral("nowhere")},
         places,
         QStringLiteral("Папка курса «%1» не найдена.").arg(native(path(QStringLiteral("empty/nowhere"))))},
        {"a-file",
         {path(QStringLiteral("papers/notes.txt"))},
         places,
         QStringLiteral("Папка курса «%1» не найдена.").arg(native(path(QStringLiteral("papers/notes.txt"))))},
        {"two-arguments",
         {path(QStringLiteral("class/Course")), path(QStringLiteral("class/Course"))},
         places,
         QStringLiteral("Программе указывается одна папка курса, а указано аргументов: 2.")},
        {"no-installed-course",
         {},
         {places.currentDirectory, places.userCourse, path(QStringLiteral("share/none")), {}},
         QStringLiteral("Не найден прилагаемый курс «%1». Запустите программу в папке курса или укажите папку курса "
                        "при запуске.")
             .arg(native(path(QStringLiteral("share/none"))))},
        {"users-course-spoilt",
         {},
         {places.currentDirectory, path(QStringLiteral("papers")), places.bundledCourse, {}},
         QStringLiteral("Папка «%1» не является папкой курса: в ней нет папки data. Удалите её, и программа создаст "
                        "её заново из прилагаемого курса, или укажите папку курса при запуске.")
             .arg(native(path(QStringLiteral("papers"))))},
        // A setting that does not name a course is refused as an argument is, and says where it was set.
        {"setting-missing",
         {},
         withSettings("missing"),
         QStringLiteral("Папка курса «%1», указанная в файле настроек «%2», не найдена.")
             .arg(native(QStringLiteral("/nowhere/course")), native(settings.arg(u"missing")))},
        {"setting-not-a-course",
         {},
         withSettings("papers"),
         QStringLiteral("Папка «%1», указанная в файле настроек «%2», не является папкой курса: в ней нет папки data.")
             .arg(native(path(QStringLiteral("papers"))), native(settings.arg(u"papers")))},
        {"setting-relative",
         {},
         withSettings("relative"),
         QStringLiteral("Папка курса в файле настроек «%1» должна быть указана полным путём, а указано «class/Course».")
             .arg(native(settings.arg(u"relative")))},
        {"settings-unreadable",
         {},
         withSettings("folder"),
         QStringLiteral("Не удалось прочитать файл настроек «%1»: это не обычный файл, а устройство, канал или папка.")
             .arg(native(settings.arg(u"folder")))},
    };
    // The tree is taken once before all the cases. After each refusal it must be the same, so no
    // copy, folder or file is left.
    const QStringList before = snapshot(dir());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // openCourseFolder rather than chooseCourseFolder, so that the copying step is also shown
        // to write nothing on refusal.
        const CourseFolderChoice choice = openCourseFolder(c.arguments, c.places);
        EXPECT_EQ(choice.error, c.expected);
        EXPECT_TRUE(choice.folder.isEmpty());
        EXPECT_EQ(snapshot(dir()), before);
    }
}

#ifdef Q_OS_UNIX // a dangling link stands for a file that cannot be read
TEST_F(CourseFolder, CopyCutShortLeavesNoCourseBehind)
{
    // A file that cannot be read stops the copy half-way.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("share/course/gone")), path(QStringLiteral("share/course/data/zz"))));
    // data/zz links to a file that does not exist, so copying the bundled course fails part-way.
    const CourseFolderChoice choice = openCourseFolder({}, places);
    EXPECT_TRUE(choice.error.startsWith(
        QStringLiteral("Не удалось создать папку курса «%1»: не удалось скопировать файл").arg(places.userCourse)))
        << choice.error.toStdString();
    // home/larendo stays empty: the partly made copy is removed, not left behind to be taken as a
    // course.
    EXPECT_TRUE(entries(path(QStringLiteral("home/larendo"))).isEmpty());
}
#endif
