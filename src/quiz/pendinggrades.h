#pragma once
// Grades a student earned that the course folder could not take (its files
// unwritable at the end of a test or at exit): kept in a file of the user's
// own, outside the course folder, and written into the course by the next
// start that can write there.
//
// The file is UTF-8, one line per grade:
//   course folder | user | test | grade | time
// the time as ISO 8601 with its offset. Fields after the course folder never
// hold "|" (a user name cannot), so a line is split from its end.
#include "platform/course.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace larendo::quiz {

struct PendingGrade {
    QString courseFolder; // absolute
    QByteArray user;      // Windows-1251, as users.ini holds it
    QByteArray testName;  // test1 ... test12
    int grade = 0;
    QDateTime at; // when the test was finished

    bool operator==(const PendingGrade &) const = default;
};

// The file in the user's own data folder (~/.local/share/larendo).
QString pendingGradesFile();

// The lines' grades; a line that does not read as one is passed over.
QList<PendingGrade> readPendingGrades(const QString &file);

// Adds grades to the file, creating it and its folder when missing. Raises
// PlatformError when it cannot be written; the file is then as it was.
void keepPendingGrades(const QString &file, const QList<PendingGrade> &grades);

struct PendingReplay {
    QList<PendingGrade> written;    // now in users.ini
    QList<PendingGrade> superseded; // a newer grade of the test is in the test log, or the user is gone
    QString problem;                // the course folder still cannot take them; the file is kept whole
    // In Russian for the start-up note; empty when nothing was written.
    QString note() const;
};

// What the student chose when grades could not be written.
enum class SaveChoice {
    Retry,
    LeaveUnsaved, // not retried: the grades go to the recovery file
};

struct SaveOutcome {
    enum Status {
        Saved, // save succeeded (perhaps after retries)
        Kept,  // the student left; the grades are in the recovery file
        Lost,  // the student left, and the recovery file could not take them either
    } status = Saved;
    QString problem; // the last failure, for Kept and Lost
};

// Runs save (which raises PlatformError on failure) until it succeeds or the
// student, asked with the failure's text, chooses to leave; leaving keeps the
// grades in the recovery file file. When that fails too the student is asked
// once more, with both reasons; leaving then gives Lost. Never loops on its own.
SaveOutcome saveOrKeep(const std::function<void()> &save, const QList<PendingGrade> &grades, const QString &file,
                       const std::function<SaveChoice(const QString &problem)> &ask);

// The text of the question: what failed and what leaving does.
QString saveFailureText(const QString &problem, bool keepFailed);

// At start: writes the file's grades of the course folder into users.ini under its lock. Of several grades of one
// user's test only the latest counts, and none is written over a newer grade:
// one the test log (logPath, as the administrator settings hold it) shows
// after the grade's own line, or, when the grade's line never reached the log,
// at a later time. Written and superseded grades leave the file; other course
// folders' grades and unreadable lines stay.
PendingReplay replayPendingGrades(const QString &file, const platform::Course &course, const QByteArray &logPath);

// The lines of a run that the files beside the test log could not take: kept in a file of the user's own beside the
// grades ("pending-lines.txt": one line each, the course folder, what it is, the log path and the line, hexadecimal,
// separated by tabs), and written at the next start after the grades, in the order they were kept.
enum class KeptKind {
    LogLine,
    AnswersLine,
    RunEnded,    // the run's token
    RunCutShort, // the run's token
    RunStep,     // a line of the runs file as it stands: a run begun, an answer given
};
struct KeptLine {
    QString courseFolder;
    KeptKind kind = KeptKind::LogLine;
    QByteArray logPath;
    QByteArray line;

    bool operator==(const KeptLine &) const = default;
};

QString keptLinesFile();
QList<KeptLine> readKeptLines(const QString &file);
// Adds lines to the file; raises PlatformError when it cannot be written.
void keepLines(const QString &file, const QList<KeptLine> &lines);

// Writes the course's kept lines through write (which raises on failure), in
// order; the first one refused stays with all after it. The other courses' lines stay.
struct LinesReplay {
    int written = 0;
    QString problem; // the first refusal
};
LinesReplay replayKeptLines(const QString &file, const platform::Course &course,
                            const std::function<void(const KeptLine &)> &write);

} // namespace larendo::quiz
