#pragma once
// The test log and the answers file beside it. The log has one line per
// finished run (see testLogLine); the answers file, "<log>.answers", one line
// per finished run as well, Windows-1251, the fields separated by " | " like
// the log's:
//
//   user | dd.MM.yyyy HH:mm:ss | test3 | 5 2 9 1 | 3 1 0 2 | #5d41402a
//
// the file's question numbers in the order they were asked, for each the
// file's number of the answer chosen (0: none, the time ran out), and the
// version of the test file the run was taken on (lines written before it was
// kept end at the answers). The teacher's analysis reads it to show which
// questions a class gets wrong.
#include "platform/course.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace larendo::quiz {

// "user | time | date | test | grade", the time as "HH:mm:ss" and the date as
// "dd.MM.yyyy" whatever the system's locale, so that the log reads as one
// table. Nothing is quoted or escaped.
QByteArray testLogLine(const QByteArray &user, const QDateTime &at, const QByteArray &testName, int grade);

// Appends the line and CR LF to the log at logPath (a data path as the
// administrator settings hold it), creating the file when it is missing, under
// a lock beside it so that runs finished on several computers at once all
// arrive whole. Raises, naming the log, when the line cannot be written.
void appendTestLog(const platform::Course &course, const QByteArray &logPath, const QByteArray &line);

// The answers file of a test log (a data path as the administrator settings hold it).
QByteArray answersFileOf(const QByteArray &logPath);

QByteArray answersLine(const QByteArray &user, const QDateTime &at, const QByteArray &testName,
                       const QList<int> &questions, const QList<int> &chosen, const QByteArray &version = {});

// Appends the line and CR LF under the log's own lock, so that it and the log
// line of the same run are written by one program at a time. Raises, naming
// the file, when the line cannot be written.
void appendAnswersLine(const platform::Course &course, const QByteArray &logPath, const QByteArray &line);

// A line for the log or for a file beside it.
struct RecordLine {
    enum class File {
        Log,     // the test log itself
        Answers, // answersFileOf the log
        Runs,    // the runs file of the log (startedruns.h)
    };
    File file = File::Log;
    QByteArray line; // without its CR LF
};

// Appends each line and CR LF to its file (made when missing), in order,
// under one hold of the log's lock, so that what a finished run leaves (its
// log line, answers line and end mark) is written by one program at a time
// and never read half done. Gives for each line why it was not written, in
// Russian naming the file ("<what failed> "<path>": <reason>"), or empty:
// a refused line leaves the others to be written.
QStringList appendRecordLines(const platform::Course &course, const QByteArray &logPath,
                              const QList<RecordLine> &lines);

struct QuestionStats {
    int number = 0;        // the file's question number
    int correctAnswer = 0; // 1 ... 5 by the current test file; 0 when it does not say
    int asked = 0;
    int correct = 0;
    std::array<int, 6> chosen{}; // [a]: times answer a was chosen; [0]: left unanswered
    double share() const { return asked == 0 ? 0.0 : double(correct) / asked; }
};

// The runs of one version of a test file.
struct VersionRuns {
    int runs = 0;
    QDateTime firstRun; // the earliest the lines give; invalid when none gives one
    bool operator==(const VersionRuns &) const = default;
};

struct TestStats {
    QByteArray testName;
    int runs = 0;
    long long gradeSum = 0;
    QList<QuestionStats> questions;        // those asked at least once, by number
    QMap<QByteArray, VersionRuns> leftOut; // runs of other versions of the test file, by version ("": not known)
    bool keyKnown = true;                  // false for an earlier version's runs: no correct answers, no grades
    bool keyFromKeptCopy = false;          // the key is that of the file the test replaced, kept beside it
    QByteArray version{};                  // of the runs counted
    QDateTime firstRun{};                  // of the runs counted
    QByteArray keptVersion{};              // of the copy of the file the test replaced, whose key is known
    int leftOutRuns() const;
    double meanGrade() const { return runs == 0 ? 0.0 : double(gradeSum) / runs; }
};

struct AnswersAnalysis {
    QList<TestStats> tests; // by test number
    int unreadLines = 0;    // lines that are not runs (hand-edited, cut short)
};

// A test as it is now: the correct answers, [n - 1] for question n (0 for
// none), and the file's version; both empty when the test cannot be read.
// The same of the file it replaced, where a copy of that was kept.
struct CurrentTest {
    QList<int> correct;
    QByteArray version;
    QList<int> keptCorrect{};
    QByteArray keptVersion{};
};
using CorrectAnswers = std::function<CurrentTest(const QByteArray &testName)>;

// Analyses the file's content; each run is graded over the questions it asked
// with the same bands as the run itself. Only runs of the test as it is now
// count; those of other versions (and those without a version, once the test
// has one) are left out and counted by version, each with its first run.
// onlyVersion: the runs of that version instead ("" for those without one),
// and only the tests that have some; unless it is the test's as it is now or
// that of its kept copy, its key is unknown (keyKnown false) and nothing is
// graded.
AnswersAnalysis analyseAnswers(const QByteArray &content, const CorrectAnswers &correctAnswers,
                               const std::optional<QByteArray> &onlyVersion = std::nullopt);

// The course's own tests' correct answers, read once per test, and those of
// the file each replaced, kept beside it as "testN.ini.bak".
CorrectAnswers courseCorrectAnswers(const platform::Course &course);

// The analysis of the answers file of the log. A missing file is no runs;
// one that cannot be read (a folder, no access) raises a Russian error naming it.
AnswersAnalysis readAnswersAnalysis(const platform::Course &course, const QByteArray &logPath,
                                    const std::optional<QByteArray> &version = std::nullopt);

} // namespace larendo::quiz
