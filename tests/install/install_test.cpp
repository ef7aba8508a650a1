// The installed tree under a staging prefix, and the installed program started
// as a desktop starts it: from a folder that is not a course, or with a course
// folder as its argument.
#include "support/tempdir.h"

#include "access/userregistry.h"
#include "platform/coursefolder.h"
#include "quiz/pendinggrades.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <functional>

#include <sys/stat.h>

namespace {

const QString kStaging = QStringLiteral(LARENDO_STAGING);

QString staged(const QString &relative) { return kStaging + u'/' + relative; }

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Entries below folder, relative to it, sorted.
QStringList entries(const QString &folder)
{
    QStringList found;
    // Hidden and system entries are included and "." and ".." skipped; Subdirectories recurses, so
    // a nested file appears by its relative path, as "data/info/tumb.db".
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(folder).relativeFilePath(it.next()));
    // Sorting lets two trees be compared as lists whatever order the iterator visits them in.
    found.sort();
    return found;
}

unsigned modeOf(const QString &path)
{
    struct stat st {};
    // The 07777 mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    // A failed stat gives 0, which matches neither 0755 nor 0644.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Polls condition until it holds or ms pass; its last value.
bool waitFor(const std::function<bool()> &condition, int ms)
{
    // The condition is checked before the deadline, so a condition that already holds succeeds
    // even with ms 0. Between polls the thread sleeps 20 ms.
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

TEST(InstalledTree, HoldsTheProgramTheMenuEntryIconsMetadataAndTheCourse)
{
    EXPECT_TRUE(QFileInfo(staged(QStringLiteral("bin/larendo"))).isExecutable());

    const QString entry =
        QString::fromUtf8(contents(staged(QStringLiteral("share/applications/ru.larendo.textbook.desktop"))));
    // Each of these must be a whole line of the entry after splitting on newlines, so
    // "Exec=larendo %f" would not match "Exec=larendo". The Comment below is matched as a
    // substring instead.
    for (const char *line :
         {"Type=Application", "Name=Ларендо", "Exec=larendo", "Icon=larendo", "Categories=Education;"})
        EXPECT_TRUE(entry.split(u'\n').contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(entry.contains(QStringLiteral("Comment=Электронное учебное издание")));

    EXPECT_TRUE(QFileInfo::exists(staged(QStringLiteral("share/metainfo/ru.larendo.textbook.metainfo.xml"))));
    EXPECT_TRUE(QFileInfo::exists(staged(QStringLiteral("share/icons/hicolor/scalable/apps/larendo.svg"))));
    // For size 48 the expected file is share/icons/hicolor/48x48/apps/larendo.png.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
        EXPECT_TRUE(QFileInfo::exists(staged(QStringLiteral("share/icons/hicolor/%1x%1/apps/larendo.png").arg(size))))
            << size;

    // The bundled course, whole, with ordinary modes: a copy of it starts writable by its owner.
    const QString source = QStringLiteral(LARENDO_SOURCE_DIR "/course");
    const QString installed = staged(QStringLiteral("share/larendo/course"));
    // Without this, an empty source and an empty install would compare equal and the loop would
    // check nothing.
    ASSERT_FALSE(entries(source).isEmpty());
    EXPECT_EQ(entries(installed), entries(source));
    for (const QString &file : entries(source)) {
        const QFileInfo info(installed + u'/' + file);
        // Every directory is expected at 0755 and every file at 0644, compared after masking by
        // modeOf.
        EXPECT_EQ(modeOf(info.filePath()), info.isDir() ? 0755u : 0644u) << file.toStdString();
        if (!info.isDir()) {
            EXPECT_EQ(contents(info.filePath()), contents(source + u'/' + file)) << file.toStdString();
        }
    }
}

TEST(InstalledTree, MenuEntryAndMetadataPassTheirValidators)
{
    // Each pair is a validator's executable name and its arguments; appstreamcli is run with
    // --no-net.
    const std::pair<const char *, QStringList> checks[] = {
        {"desktop-file-validate", {staged(QStringLiteral("share/applications/ru.larendo.textbook.desktop"))}},
        {"appstreamcli",
         {QStringLiteral("validate"), QStringLiteral("--no-net"),
          staged(QStringLiteral("share/metainfo/ru.larendo.textbook.metainfo.xml"))}},
    };
    for (const auto &[tool, arguments] : checks) {
        SCOPED_TRACE(tool);
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(tool));
        // GTEST_SKIP returns from the whole test, so when the first tool is absent the second is
        // not run either.
        if (program.isEmpty())
            GTEST_SKIP() << tool << " is not installed (scripts/common.sh installs it)";
        QProcess process;
        // Merged channels make readAll below return both output streams for the failure message.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
    }
}

// The installed program with a user data directory of its own, started from an empty folder.
class InstalledProgram : public InTempDir {
protected:
    // HOME and the XDG variables point into the temporary folder, so the user's course copy,
    // settings and pending grades all land there. The offscreen platform lets the program run
    // without a display. The working directory is the empty "start" folder, which the tests check
    // stays empty.
    void SetUp() override
    {
        InTempDir::SetUp();
        QDir().mkpath(path(QStringLiteral("start")));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), path(QStringLiteral("etc/xdg"))); // not the computer's settings
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("home/.cache")));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(path(QStringLiteral("start")));
    }
    void TearDown() override
    {
        // The process is killed and waited for before the base teardown runs, so it is no longer
        // running while the temporary folder is handled.
        program.kill();
        program.waitForFinished(10000);
        InTempDir::TearDown();
    }

    void start(const QStringList &arguments)
    {
        program.start(staged(QStringLiteral("bin/larendo")), arguments);
        ASSERT_TRUE(program.waitForStarted(10000));
    }
    // A grade kept on this computer for a registered user of folder: the
    // program writes it at start into the course folder it works in, and into
    // no other.
    void keepGradeFor(const QString &folder)
    {
        // Registers user "kept" in the course. It then records a pending grade of 5 for "test1" in
        // the pending-grades file under XDG_DATA_HOME set in SetUp, where the started program
        // finds it.
        const larendo::platform::Course course(folder);
        larendo::access::registerUser(course, "kept", "pw");
        larendo::quiz::keepPendingGrades(path(QStringLiteral("home/.local/share/larendo/pending-grades.txt")),
                                         {{course.root(), "kept", "test1", 5, QDateTime::currentDateTime()}});
    }
    static int keptGrade(const QString &folder)
    {
        const larendo::access::UserRecord r =
            larendo::access::readUserRecord(larendo::platform::Course(folder), "kept");
        // Gives 5 only when that grade text is exactly "5", otherwise 0.
        return r.gradeTexts[1] == "5" ? 5 : 0;
    }
    // Whether the running program works in folder: the kept grade reaches it.
    bool worksIn(const QString &folder)
    {
        // The wait also ends when the program exits; the second check then makes an exit without
        // the grade count as failure.
        return waitFor([&] { return program.state() != QProcess::Running || keptGrade(folder) == 5; }, 60000)
               && keptGrade(folder) == 5;
    }

    QProcess program;
};

TEST_F(InstalledProgram, FromAnEmptyFolderWorksInTheUsersOwnCopyOfTheCourse)
{
    // No argument, from the empty start folder, as a menu entry would start it.
    start({});
    const QString userCourse = path(QStringLiteral("home/.local/share/larendo/course"));
    // The wait stops early if the program exits; its standard error is printed on failure.
    ASSERT_TRUE(waitFor([&] { return program.state() != QProcess::Running || QFileInfo::exists(userCourse); }, 60000))
        << program.readAllStandardError().toStdString();
    ASSERT_TRUE(larendo::platform::isCourseFolder(userCourse));
    // One data file is compared byte for byte with the installed course to show the copy came from
    // there.
    EXPECT_EQ(contents(userCourse + QStringLiteral("/data/info/tumb.db")),
              contents(staged(QStringLiteral("share/larendo/course/data/info/tumb.db"))));
    // The copy's users.ini must be writable, which follows from the 0644 modes checked on the
    // installed tree.
    EXPECT_TRUE(QFileInfo(userCourse + QStringLiteral("/users.ini")).isWritable());
    // Starting from a folder that is not a course must write nothing into it.
    EXPECT_TRUE(entries(path(QStringLiteral("start"))).isEmpty());
}

TEST_F(InstalledProgram, WorksInTheCourseFolderGivenAsItsArgument)
{
    larendo::platform::copyCourse(QStringLiteral(LARENDO_SOURCE_DIR "/course"), path(QStringLiteral("class/course")));
    keepGradeFor(path(QStringLiteral("class/course")));
    start({path(QStringLiteral("class/course"))});
    ASSERT_TRUE(worksIn(path(QStringLiteral("class/course")))) << program.readAllStandardError().toStdString();
    // Given a course argument, the program must not make the user's own copy.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/.local/share/larendo/course"))));
}

// The menu entry starts the program without an argument: the computer's
// settings file sends it to the class's folder, the user's own file above it.
TEST_F(InstalledProgram, WorksInTheFolderTheSettingsFileNames)
{
    larendo::platform::copyCourse(QStringLiteral(LARENDO_SOURCE_DIR "/course"), path(QStringLiteral("class/course")));
    larendo::platform::copyCourse(QStringLiteral(LARENDO_SOURCE_DIR "/course"), path(QStringLiteral("own/course")));
    keepGradeFor(path(QStringLiteral("class/course")));
    keepGradeFor(path(QStringLiteral("own/course")));
    // The system-wide settings file sits under XDG_CONFIG_DIRS and names the folder with a course=
    // line after a comment line.
    writeFile(QStringLiteral("etc/xdg/larendo/larendo.conf"),
              "# the class's folder\ncourse=" + path(QStringLiteral("class/course")).toUtf8() + "\n");
    start({});
    ASSERT_TRUE(worksIn(path(QStringLiteral("class/course")))) << program.readAllStandardError().toStdString();
    // The grade goes only to the folder the program works in; own/course stays at 0.
    EXPECT_EQ(keptGrade(path(QStringLiteral("own/course"))), 0);
    // The same QProcess is reused, so the first run is ended before the second start.
    program.kill();
    program.waitForFinished(10000);

    // The user's settings file, written without a trailing newline, must win over the system file,
    // which still names class/course.
    writeFile(QStringLiteral("home/.config/larendo/larendo.conf"),
              "course=" + path(QStringLiteral("own/course")).toUtf8());
    start({});
    ASSERT_TRUE(worksIn(path(QStringLiteral("own/course")))) << program.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/.local/share/larendo/course"))));
}

// Answered in the terminal before any window system is needed: no display at all.
TEST_F(InstalledProgram, AnswersHelpAndVersionWithoutADisplay)
{
    QProcessEnvironment env = program.processEnvironment();
    // With these removed, any attempt to reach a window system would fail, so success shows the
    // answers come first.
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(env);
    const struct {
        const char *argument;
        const char *begins;
    } cases[] = {{"--version", "larendo " LARENDO_VERSION "\n"}, {"--help", "Использование: larendo [ПАПКА_КУРСА]"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument);
        start({QString::fromLatin1(c.argument)});
        // Both options answer and exit on their own, so the test waits for the process to finish.
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(program.readAllStandardOutput()).startsWith(QString::fromUtf8(c.begins)));
    }
    EXPECT_TRUE(entries(path(QStringLiteral("start"))).isEmpty());
    // Answering help or version must not create the user's data folder.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/.local/share/larendo"))));
}

TEST_F(InstalledProgram, RefusesAFolderThatIsNotACourseAndWritesNothing)
{
    writeFile(QStringLiteral("papers/notes.txt"), "notes");
    start({path(QStringLiteral("papers"))});
    // The expected message contains the rejected folder's full path.
    const QString message = QStringLiteral("Папка «%1» не является папкой курса: в ней нет папки data.")
                                .arg(path(QStringLiteral("papers")));
    QString said;
    ASSERT_TRUE(waitFor(
        [&] {
            // Standard error is gathered in 50 ms steps and appended, since the message may arrive
            // in pieces; the program may stay running, and TearDown kills it.
            program.waitForReadyRead(50);
            said += QString::fromUtf8(program.readAllStandardError());
            return said.contains(message);
        },
        60000))
        << said.toStdString();
    // The rejected folder must still hold only notes.txt: nothing was added to it.
    EXPECT_EQ(entries(path(QStringLiteral("papers"))), QStringList{QStringLiteral("notes.txt")});
    EXPECT_TRUE(entries(path(QStringLiteral("start"))).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("home/.local/share/larendo"))));
}
