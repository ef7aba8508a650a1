#pragma once
// One run of a test, as the test view drives it: the question on screen with
// its answers in the places drawn for them, the keys that choose them, the
// time limit, and the result. The student answers by the position on the
// screen; the run keeps the file's numbers and grades over the questions
// asked with the usual bands. The result box names questions as the student
// saw them (1 ... k); the answers file and the teacher's views use the file's.
// Recording the run is the session's (session/session.h).
#include "coursesettings.h"
#include "grading.h"
#include "pendinggrades.h"
#include "runorder.h"
#include "test.h"
#include "timelimit.h"

#include <QDateTime>

#include <array>

#include <QByteArray>
#include <QList>
#include <QString>

namespace larendo::quiz {

// A question answered wrongly, for the review after the result box.
struct Mistake {
    int position = 0;      // as the student saw it, 1 ... k
    int number = 0;        // the file's
    int chosenAnswer = 0;  // the file's answer number; 0 when none was given
    int correctAnswer = 0; // the file's answer number
};

class OrderedRun {
public:
    OrderedRun(Test test, RunOrder order);
    const Test &test() const { return test_; }

    const RunOrder &order() const { return order_; }
    int count() const { return order_.count(); }
    int index() const { return static_cast<int>(chosen_.size()); } // of the question shown, 0-based
    bool finished() const { return index() >= count(); }
    const AskedQuestion &current() const { return order_.asked[index()]; }

    // Answers the question shown by the answer at screen position 1 ... 5 (an
    // empty place counts as a wrong answer). True when that was the last.
    bool answer(int position);

    // Ends the run now, the questions not answered counted as wrong: the time
    // ran out, or the student left a run that has a limit.
    void finishUnanswered();

    RunResult result() const; // wrongQuestions as the student saw them
    QList<int> askedNumbers() const;
    const QList<int> &chosenAnswers() const { return chosen_; } // the file's numbers, 0 for none
    const QList<Mistake> &mistakes() const { return mistakes_; }

private:
    void record(int fileAnswer);

    Test test_;
    RunOrder order_;
    QList<int> chosen_;
    QList<Mistake> mistakes_;
    int correct_ = 0;
};

// One mistake as the review shows it: the question's text, the student's
// answer, and the correct one when the review names it.
// The text of a question as a run in a drawn order shows it: without the
// number "12. " its source text may begin with, which would name a place the
// question does not have in this run.
QString questionText(const QByteArray &stored, bool reordered);

struct ReviewItem {
    QString heading; // "Вопрос 3"
    QString question;
    QString chosen;  // "Ваш ответ: ..." or "Ответ не дан (время истекло)."
    QString correct; // "Правильный ответ: ..."; empty when not shown
};
QList<ReviewItem> reviewOf(const Test &test, const QList<Mistake> &mistakes, Review review, bool reordered = false);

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
    QString gradeProblem;       // the grade could not be stored (the window offers to retry or keep it)
    bool gradeHeldOpen = false; // because another program holds the file open, letting nobody write it
    QString logProblem;         // the log or the answers file could not take the line; names its path
    QList<KeptLine> unwritten;  // the lines beside the log that were not written, in order
    // One text for one box, or empty.
    QString problemText() const;
};

// A finished run as the student and the record see it.
struct Finished {
    RunResult result;
    Ending ending = Ending::Answered;
    int storedGrade = 0;                    // the grade the course keeps after this run (when it was stored)
    GradePolicy policy = GradePolicy::Last; // the course's, by which it was worked out
    RunRecord record;                       // what could not be written
    QDateTime at;                           // when it ended
    QList<ReviewItem> review;               // empty when the test shows none
    QString message() const;                // the result box's text
};

class TestRun {
public:
    TestRun(Test test, const RandomSource &random = systemRandom(), const SteadyClock &clock = systemSteadyClock());

    const Test &test() const { return run_.test(); }
    const TestSettings &settings() const { return run_.test().settings; }
    const OrderedRun &run() const { return run_; }
    TimeLimit &limit() { return limit_; }
    const TimeLimit &limit() const { return limit_; }
    bool finished() const { return run_.finished(); }
    // Whether the questions are asked in another order than the file's numbers.
    bool reordered() const { return settings().shuffleQuestions || settings().draw > 0; }

    ShownQuestion shown() const;
    // Whether a question shows an answer at the position 1 ... 5.
    bool hasAnswerAt(int position) const;
    // Answers the question on screen by position; true when the run is over.
    bool answer(int position);

    // Ends the run: any question left unanswered is wrong.
    RunResult finish();
    // The mistakes as the test's review shows them; empty when it shows none.
    QList<ReviewItem> review() const;

private:
    OrderedRun run_;
    TimeLimit limit_;
};

} // namespace larendo::quiz
