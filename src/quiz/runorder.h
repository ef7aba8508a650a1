#pragma once
// The order of one run: which of the file's questions are asked and in what
// order, and where each answer stands on the screen. Drawn anew for every run
// from a replaceable random source; the run is graded by the file's numbers,
// so a shuffled run with the same answers gets the same grade as an unshuffled one.
#include "testsettings.h"

#include <QList>

#include <functional>

namespace larendo::quiz {

// A whole number uniformly in [0, bound); bound is at least 1.
using RandomSource = std::function<int(int bound)>;
RandomSource systemRandom();

struct AskedQuestion {
    int number = 0; // the file's question number
    // answers[p] is the file's answer number (1 ... 5) shown at screen position p + 1.
    // In file order it is 1 ... 5, an empty answer keeping its hidden place as
    // it always did; shuffled, it holds the question's non-empty answers only.
    QList<int> answers;
    int fileAnswerAt(int position) const { return answers.value(position - 1, 0); }
    int positionOf(int fileAnswer) const { return static_cast<int>(answers.indexOf(fileAnswer)) + 1; }
};

struct RunOrder {
    QList<AskedQuestion> asked;
    int count() const { return static_cast<int>(asked.size()); }
};

// The order of a run of a test of total questions. hasAnswer(question, a)
// tells whether answer a of a question is there (shown), read only when the
// answers are shuffled. Questions drawn from the bank stay in file order
// unless they are shuffled too.
RunOrder makeRunOrder(int total, const TestSettings &settings,
                      const std::function<bool(int question, int answer)> &hasAnswer, const RandomSource &random);

} // namespace larendo::quiz
