#include "platform/course.h"

#include "support/tempdir.h"

#include <QDir>

using namespace larendo::platform;

// Windows' file system ignores letter case itself: there a path needs no
// resolving, only to name the same file.
#ifdef Q_OS_WIN
#define EXPECT_SAME_FILE(a, b) EXPECT_EQ(QString::compare(a, b, Qt::CaseInsensitive), 0) << (a).toStdString()
#else
#define EXPECT_SAME_FILE(a, b) EXPECT_EQ(a, b)
#endif

class Paths : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        writeFile(QStringLiteral("data/Prezent/X.pps"), "x");
        writeFile(QStringLiteral("data/info/tumb.db"), "a|b|c");
        writeFile(QStringLiteral("data/Методика/Лекция.htm"), "l");
    }
};

TEST_F(Paths, ResolvesWithoutRegardToCase)
{
    struct Case {
        const char *input;    // as the program holds it (UTF-8 here, Windows-1251 in the call)
        const char *expected; // relative to the working directory
    } cases[] = {
        {"\\data\\info\\tumb.db", "data/info/tumb.db"},               // exact name
        {"Data\\prezent\\x.pps", "data/Prezent/X.pps"},               // other case, no leading backslash
        {"\\DATA\\методика\\ЛЕКЦИЯ.HTM", "data/Методика/Лекция.htm"}, // Cyrillic in other case
        {"\\data\\INFO\\new.ini", "data/info/new.ini"},               // missing tail kept as written
        {"\\data\\nope\\Tumb.db", "data/nope/Tumb.db"},               // nothing below a missing folder is matched
        {"\\users.ini", "users.ini"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_SAME_FILE(course().path(ansi(c.input)),
                         QDir::toNativeSeparators(dir() + u'/' + QString::fromUtf8(c.expected)));
    }
}

TEST_F(Paths, AbsolutePathIsKeptAndResolved)
{
    const QString typed = dir() + QStringLiteral("/DATA/INFO/TUMB.DB");
    EXPECT_SAME_FILE(course().path(typed), QDir::toNativeSeparators(dir() + QStringLiteral("/data/info/tumb.db")));
}

// Paths come from the course a call is given, never from the current directory.
TEST_F(Paths, FollowTheCourseNotTheCurrentDirectory)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(QDir::tempPath());
    const Course data(path(QStringLiteral("data")));
    EXPECT_SAME_FILE(data.path(QByteArray("\\info\\TUMB.db")),
                     QDir::toNativeSeparators(dir() + QStringLiteral("/data/info/tumb.db")));
    EXPECT_SAME_FILE(data.path(QByteArray("info\\TUMB.db")),
                     QDir::toNativeSeparators(dir() + QStringLiteral("/data/info/tumb.db")));
    QDir::setCurrent(before);
}
