#include "quiz/pendinggrades.h"

#include "access/userregistry.h"
#include "platform/codec.h"
#include "platform/error.h"
#include "quiz/answerlog.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace larendo::quiz;
using larendo::access::registerUser;

namespace {

const QDateTime kMorning(QDate(2026, 12, 11), QTime(9, 0, 0));

} // namespace

// The course folder is course/ of the temporary folder; the recovery file lies outside it.
class PendingGrades : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        QDir().mkpath(path(QStringLiteral("course/data")));
        courseFolder = path(QStringLiteral("course"));
        file = path(QStringLiteral("home/larendo/pending-grades.txt"));
    }
    PendingGrade grade(const char *user, const char *test, int value, const QDateTime &at) const
    {
        return {courseFolder, ansi(user), test, value, at};
    }
    void log(const QList<QByteArray> &lines) const
    {
        QByteArray text;
        for (const QByteArray &l : lines)
            text += l + "\r\n";
        writeFile(QStringLiteral("course/data/otchet.txt"), text);
    }

    larendo::platform::Course folder() const { return larendo::platform::Course(courseFolder); }
    int gradeIn(const QByteArray &user, int n) const
    {
        return larendo::access::gradeOf(larendo::access::readUserRecord(folder(), user).gradeTexts[size_t(n)]);
    }

    QString courseFolder, file;
};

TEST_F(PendingGrades, LinesReadBackAsWrittenAndOthersArePassedOver)
{
    const QList<PendingGrade> grades = {
        grade("Иванов", "test3", 5, QDateTime(QDate(2026, 12, 11), QTime(9, 0), Qt::OffsetFromUTC, 3 * 3600)),
        {QStringLiteral("/srv/a | b"), "student", "test10", 2, kMorning.toUTC()}, // a folder may hold the separator
    };
    keepPendingGrades(file, grades.mid(0, 1));
    keepPendingGrades(file, grades.mid(1)); // added to what is there
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("garbage\n/x | user | test13 | 5 | 2026-12-11T09:00:00Z\n/x | user | test1 | 9 | 2026-12-11T09:00:00Z\n");
    f.close();
    EXPECT_EQ(readPendingGrades(file), grades);
    EXPECT_TRUE(
        readFile(QStringLiteral("home/larendo/pending-grades.txt"))
            .startsWith(QString(courseFolder + QStringLiteral(" | Иванов | test3 | 5 | 2026-12-11T09:00:00+03:00\n"))
                            .toUtf8()));

    // The local time of a finished test is written with its offset, so another time zone reads the same moment.
    QFile::remove(file);
    keepPendingGrades(file, {grade("student", "test1", 4, kMorning)});
    const QString line = QString::fromUtf8(readFile(QStringLiteral("home/larendo/pending-grades.txt"))).trimmed();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("\\| 2026-12-11T\\d\\d:00:00([+-]\\d\\d:\\d\\d|Z)$")).match(line).hasMatch())
        << line.toStdString();
    EXPECT_EQ(readPendingGrades(file).value(0).at, kMorning);
}

// Only the latest grade of a user's test is written, and never over a newer one
// the test log shows: after its own line, or at a later time when its own line
// never reached the log.
TEST_F(PendingGrades, ReplayWritesWhatNothingNewerReplaced)
{
    for (const char *user : {"Иванов", "Петров", "Сидоров", "Козлов"})
        registerUser(folder(), ansi(user), "pw");
    const QDateTime later = kMorning.addSecs(600);
    log({testLogLine(ansi("Иванов"), kMorning, "test3", 5), testLogLine(ansi("Петров"), kMorning, "test2", 4),
         testLogLine(ansi("Петров"), kMorning, "test2", 2), testLogLine(ansi("Сидоров"), later, "test1", 2),
         testLogLine(ansi("Козлов"), kMorning, "test4", 2), testLogLine(ansi("Иванов"), later, "test5", 4)});
    const QList<PendingGrade> kept = {
        grade("Иванов", "test3", 5, kMorning),  // its line is the last of the test: written
        grade("Петров", "test2", 4, kMorning),  // a 2 was logged after it
        grade("Сидоров", "test1", 4, kMorning), // never logged; the log has a later 2
        grade("Козлов", "test4", 5, later),     // never logged; the log's grade is older
        grade("Иванов", "test5", 3, kMorning),  // replaced by the next line of the same test
        grade("Иванов", "test5", 4, later),     // ... this one, logged
        grade("Смирнов", "test1", 5, kMorning), // removed since: no section is made for him
    };
    keepPendingGrades(file, kept);
    keepPendingGrades(file, {{path(QStringLiteral("elsewhere")), "x", "test1", 5, kMorning}});

    const PendingReplay replay = replayPendingGrades(file, folder(), "data\\otchet.txt");
    EXPECT_EQ(replay.problem, QString());
    EXPECT_EQ(replay.written, (QList<PendingGrade>{kept[0], kept[3], kept[5]}));
    EXPECT_EQ(replay.superseded.size(), 4);
    EXPECT_EQ(gradeIn(ansi("Иванов"), 3), 5);
    EXPECT_EQ(gradeIn(ansi("Иванов"), 5), 4);
    EXPECT_EQ(gradeIn(ansi("Козлов"), 4), 5);
    EXPECT_EQ(gradeIn(ansi("Петров"), 2), 0);
    EXPECT_EQ(gradeIn(ansi("Сидоров"), 1), 1);
    EXPECT_FALSE(
        readFile(QStringLiteral("course/users.ini")).contains(larendo::platform::toAnsi(QStringLiteral("Смирнов"))));
    EXPECT_TRUE(replay.note().contains(QStringLiteral("Козлов — тест 4, оценка 5"))) << replay.note().toStdString();
    // Another course folder's grade waits for its own folder.
    EXPECT_EQ(readPendingGrades(file).size(), 1);
    EXPECT_EQ(readPendingGrades(file).first().courseFolder, path(QStringLiteral("elsewhere")));
}

TEST_F(PendingGrades, AFolderThatStillRefusesKeepsEveryGrade)
{
    registerUser(folder(), "student", "pw");
    keepPendingGrades(file, {grade("student", "test2", 5, kMorning)});
    const QByteArray before = readFile(QStringLiteral("home/larendo/pending-grades.txt"));
    const QByteArray registry = readFile(QStringLiteral("course/users.ini"));
    QFile::remove(path(QStringLiteral("course/users.ini")));
    QDir().mkpath(path(QStringLiteral("course/users.ini"))); // cannot be replaced

    PendingReplay replay = replayPendingGrades(file, folder(), "data\\otchet.txt");
    EXPECT_FALSE(replay.problem.isEmpty());
    EXPECT_TRUE(replay.written.isEmpty());
    EXPECT_TRUE(replay.note().isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("home/larendo/pending-grades.txt")), before);

    QDir().rmdir(path(QStringLiteral("course/users.ini")));
    writeFile(QStringLiteral("course/users.ini"), registry);
    replay = replayPendingGrades(file, folder(), "data\\otchet.txt"); // no log at all
    EXPECT_EQ(replay.written.size(), 1);
    EXPECT_EQ(gradeIn("student", 2), 5);
    EXPECT_FALSE(QFile::exists(file));
}

// A failed save asks until it succeeds or the student leaves; leaving keeps the
// grades, and when even that fails the student is told they will be lost.
TEST_F(PendingGrades, AFailedSaveAsksAndLeavingKeepsTheGrades)
{
    const QList<PendingGrade> grades{grade("student", "test2", 5, kMorning)};
    struct Case {
        const char *name;
        int failures;              // saves that fail before one succeeds
        QList<SaveChoice> answers; // what the student answers, in turn
        bool recoveryWritable;
        SaveOutcome::Status expected;
        int asked;
    } cases[] = {
        {"saved", 0, {}, true, SaveOutcome::Saved, 0},
        {"saved-on-retry", 2, {SaveChoice::Retry, SaveChoice::Retry}, true, SaveOutcome::Saved, 2},
        {"left", 9, {SaveChoice::Retry, SaveChoice::LeaveUnsaved}, true, SaveOutcome::Kept, 2},
        {"left-and-lost", 9, {SaveChoice::LeaveUnsaved, SaveChoice::LeaveUnsaved}, false, SaveOutcome::Lost, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        QDir(file).removeRecursively();
        if (!c.recoveryWritable)
            QDir().mkpath(file); // a folder where the file should be
        int failures = c.failures;
        QStringList questions;
        const SaveOutcome outcome = saveOrKeep(
            [&] {
                if (failures-- > 0)
                    larendo::platform::raise(QStringLiteral("нет доступа"));
            },
            grades, file,
            [&](const QString &question) {
                questions.append(question);
                return c.answers.value(questions.size() - 1, SaveChoice::LeaveUnsaved);
            });
        EXPECT_EQ(outcome.status, c.expected);
        EXPECT_EQ(questions.size(), c.asked);
        if (c.expected == SaveOutcome::Kept) {
            EXPECT_EQ(readPendingGrades(file), grades);
            EXPECT_EQ(questions.last(), saveFailureText(QStringLiteral("нет доступа"), false));
        }
        if (c.expected == SaveOutcome::Lost) {
            EXPECT_TRUE(questions.last().contains(QStringLiteral("оценки будут потеряны")))
                << questions.last().toStdString();
        }
    }
}
