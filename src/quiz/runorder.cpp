/*
 * Builds a run's order: question numbers 1 ... total, shuffled and cut to the draw (then sorted
 * back unless questions are shuffled), each with answers 1 ... 5, kept in file order or cut to the
 * shown ones and shuffled.
 */
#include "runorder.h"

#include <QRandomGenerator>

#include <algorithm>

namespace larendo::quiz {

namespace {

// Fisher–Yates over the whole list.
void shuffle(QList<int> &items, const RandomSource &random)
{
    // Swaps each item, from the last down, with one at a random place up to and including it, so
    // each arrangement is equally likely from a uniform source.
    for (qsizetype i = items.size() - 1; i > 0; --i)
        std::swap(items[i], items[random(static_cast<int>(i + 1))]);
}

} // namespace

RandomSource systemRandom()
{
    return [](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); };
}

RunOrder makeRunOrder(int total, const TestSettings &settings,
                      const std::function<bool(int question, int answer)> &hasAnswer, const RandomSource &random)
{
    QList<int> numbers;
    for (int n = 1; n <= total; ++n)
        numbers.append(n);
    // A draw of 0, or of total or more, asks all: draw 5 of 12 asks 5, draw 20 of 12 asks 12.
    const int asked = settings.draw > 0 && settings.draw < total ? settings.draw : total;
    if (asked < total) {
        shuffle(numbers, random);
        numbers.resize(asked);
        if (!settings.shuffleQuestions)
            std::sort(numbers.begin(), numbers.end());
    } else if (settings.shuffleQuestions) {
        shuffle(numbers, random);
    }
    RunOrder order;
    order.asked.reserve(asked);
    for (const int n : numbers) {
        AskedQuestion q{n, {1, 2, 3, 4, 5}};
        if (settings.shuffleAnswers) {
            q.answers.removeIf([&](int a) { return !hasAnswer(n, a); });
            shuffle(q.answers, random);
        }
        order.asked.append(q);
    }
    return order;
}

} // namespace larendo::quiz
