#pragma once
// A run in the order drawn for it: the student answers by the position on the
// screen, the run keeps the file's numbers, and grades over the questions
// asked with the usual bands. The result box names questions as the student
// saw them (1 ... k); the answers file and the teacher's views use the file's.
#include "grading.h"
#include "runorder.h"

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
    OrderedRun(QByteArray testName, QByteArray testFile, RunOrder order);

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

    QByteArray testName_;
    QByteArray testFile_;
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
QList<ReviewItem> reviewOf(const QByteArray &testFile, const QList<Mistake> &mistakes, Review review,
                           bool reordered = false);

} // namespace larendo::quiz
