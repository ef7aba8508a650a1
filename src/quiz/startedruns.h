#pragma once
// The runs begun, beside the test log: "<log>.runs", Windows-1251, CR LF, one
// line per step of a run, the fields separated by " | " like the log's:
//
//   begun | 3f0a9c1e | 09.03.2026 10:00:00 | test3 | 20 | 5d41402a | 5 2 9 1 | ivanov
//   answer | 3f0a9c1e | 2 | 1
//   ended | 3f0a9c1e            (or "ended | 3f0a9c1e | cut": finished at a later sign-in)
//
// A run begins before its first question is shown (its token, when it began,
// the test, its time limit in minutes, the test file's version, the file's
// question numbers in the order they will be asked, and the user, last, so
// that nothing in a name splits the line); each answer follows as it is given
// (the file's answer number, 0 for none, and 1 when it was correct); and the
// run ends once it is recorded whole. A run begun and never ended (the
// program killed, the power gone) is finished at the student's next sign-in
// from what this file holds, on any computer of the class.
#include "grading.h"

#include "platform/course.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace larendo::quiz {

struct StartedRun {
    QByteArray token; // names the run in its later lines
    QByteArray user;
    QByteArray testName;
    QDateTime begun;
    int minutes = 0;     // the time limit; 0 for none
    QByteArray version;  // the test file's fingerprint
    QList<int> asked;    // the file's question numbers in the order asked
    QList<int> chosen;   // the answers given so far, [i] for asked[i]: the file's number, 0 for none
    QList<bool> correct; // whether each was right

    // The run ended now: the answers given count, the questions left are wrong.
    RunResult result() const;
    // All answers, the questions never answered as 0.
    QList<int> allChosen() const;
};

// A token no other run of the class is likely to have.
QByteArray newRunToken();

QByteArray runsFileOf(const QByteArray &logPath);

QByteArray begunLine(const StartedRun &run);
QByteArray answerLine(const QByteArray &token, int chosen, bool correct);
QByteArray endedLine(const QByteArray &token, bool cutShort);

// Appends a line to the runs file of the log under the log's lock; raises,
// naming the file, when it cannot.
void appendRunLine(const platform::Course &course, const QByteArray &logPath, const QByteArray &line);

// The runs of user (in any letter case) that began and never ended, in the
// order they began; lines that do not read are passed over.
QList<StartedRun> unfinishedRunsIn(const QByteArray &content, const QByteArray &user);

// The same from the runs file of the log; none when it is missing. Raises,
// naming the file, when it exists but cannot be read.
QList<StartedRun> readUnfinishedRuns(const platform::Course &course, const QByteArray &logPath, const QByteArray &user);

// For the teacher: per user (case-folded, as Unicode) the tests whose last
// ended run was cut short and finished at a later sign-in.
using CutShortRuns = QHash<QString, QSet<QByteArray>>;
CutShortRuns cutShortLastRunsIn(const QByteArray &content);
// The same from the runs file of the log; none when it is missing or cannot be read.
CutShortRuns readCutShortLastRuns(const platform::Course &course, const QByteArray &logPath);

} // namespace larendo::quiz
