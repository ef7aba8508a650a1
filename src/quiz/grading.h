#pragma once
// A run's grade and how the student is told of it: the test's place among the
// grades, the bands of the share of correct answers, and the result text.
#include <QByteArray>
#include <QList>
#include <QString>

namespace larendo::quiz {

// Index of a test into the grades: "test1" ... "test9" give 1 ... 9, "test10"
// gives 10 (a name of six characters: 10 plus its sixth digit). 0 for a name
// that is none of test1 ... test12.
int testIndex(const QByteArray &testName);

// The grade 1 ... 5 of correct answers out of total (at least 1), placed in
// the bands 80, 60, 40, 20 % in whole numbers, so a share on a boundary belongs
// to the higher band.
int gradeFor(int correct, int total);

// A finished run as the student is told of it.
struct RunResult {
    QByteArray testName; // test1 ... test10
    int correct = 0;
    int total = 0;
    int grade = 0;
    QList<int> wrongQuestions; // numbers of the questions answered wrongly
    bool wrongTold = true;     // false: the class server keeps them to itself (a test without a review)
};

// The share of correct answers in percent as shown: whole, or with one decimal
// (comma), rounded, but never up to a band's floor: 79,98 % never reads as the 80 of a 5.
QString percentText(int correct, int total);

// "Тестирование №1: правильных ответов 9 из 12 (75 %). Оценка: 4. Ошибки в
// вопросах: 3, 7, 11.", the percent sign bound to its number by a no-break
// space; without the last sentence when the wrong ones are not told. The
// correct answers themselves are never named; a grade
// below 3 adds, on a line of its own, that the next lecture stays closed.
QString resultMessage(const RunResult &result);

} // namespace larendo::quiz
