#pragma once
// One test run from its start to its record, as the test view drives it: the
// checks before it begins (the file, its settings, the runs allowed), the
// question on screen with its answers in their places and the keys that
// choose them, the time limit, and
// what a finished run leaves: the grade by the course's policy together with
// the run count, the log line and the answers line.
#include "coursesettings.h"
#include "grading.h"
#include "orderedrun.h"
#include "timelimit.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <memory>

namespace larendo::quiz {

// The question as the test view shows it.
struct ShownQuestion {
    QString caption; // "Вопрос 3 из 12"
    QString text;
    std::array<QString, 5> answers; // by screen position; empty: not shown
};

// The answer (1 ... 5) that a key of the test view gives: the digits 1 to 5,
// and the letters A to E by their place on the keyboard, so that the Russian
// layout's Ф, И, С, В, У (the same keys) give A ... E as well. key is Qt's key
// code; text, the key's text, is used when the code names no key. 0 for any
// other key.
int answerOfKey(int key, const QString &text);

// How a run ended.
enum class Ending { Answered, TimeUp, Left };

// What went wrong while a finished run was recorded; empty when nothing did.
struct RunRecord {
    QString gradeProblem; // users.ini could not take the grade (the window offers to retry or keep it)
    QString logProblem;   // the log or the answers file could not take the line; names its path
    // One text for one box, or empty.
    QString problemText() const;
};

// A finished run as the student and the record see it.
struct Finished {
    RunResult result;
    Ending ending = Ending::Answered;
    int storedGrade = 0;                    // the grade the course keeps after this run (when users.ini took it)
    GradePolicy policy = GradePolicy::Last; // the course's, by which it was worked out
    RunRecord record;                       // what could not be written
    QList<ReviewItem> review;               // empty when the test shows none
    QString message() const;                // the result box's text
};

class TestSession {
public:
    // The session of a run of testName by user, or the reason it cannot
    // begin (a Russian text). testFile is where the test lies.
    struct Start {
        std::unique_ptr<TestSession> session;
        QString problem;
    };
    static Start begin(const QByteArray &user, const QByteArray &testName, const QByteArray &testFile,
                       const RandomSource &random = systemRandom(), const SteadyClock &clock = systemSteadyClock());

    const TestSettings &settings() const { return settings_; }
    const OrderedRun &run() const { return run_; }
    TimeLimit &limit() { return limit_; }
    bool finished() const { return run_.finished(); }
    // Whether the questions are asked in another order than the file's numbers.
    bool reordered() const { return settings_.shuffleQuestions || settings_.draw > 0; }

    ShownQuestion shown() const;
    // Whether a question shows an answer at the position 1 ... 5.
    bool hasAnswerAt(int position) const;
    // Answers the question on screen by position; true when the run is over.
    bool answer(int position);

    // Ends the run and records it. Any question left unanswered is wrong.
    Finished finish(Ending ending, const QByteArray &logPath, const QDateTime &at);

private:
    TestSession(QByteArray user, QByteArray testName, QByteArray testFile, TestSettings settings, CourseSettings course,
                RunOrder order, const SteadyClock &clock);

    QByteArray user_;
    QByteArray testName_;
    QByteArray testFile_;
    TestSettings settings_;
    CourseSettings course_;
    OrderedRun run_;
    TimeLimit limit_;
};

} // namespace larendo::quiz
