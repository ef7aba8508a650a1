/*
 * Checks how a test file's questions become one run: makeRunOrder picks which questions are asked,
 * in what order, and in what order each question's answers are shown. OrderedRun walks that order,
 * maps screen places back to the file's answer numbers, and grades over the questions asked. A
 * helper builds a numbered test with the program's own builder and reads it back into the shared
 * written test. The run tests replay that test under seeded random sources, so every shuffle is
 * reproducible. The last tests check review texts, the stripping of question numbers in drawn
 * orders, and TimeLimit counting down under a fake clock.
 */
#include "quiz/runorder.h"
#include "quiz/testfile.h"
#include "quiz/testrun.h"
#include "quiz/timelimit.h"

#include "platform/codec.h"
#include "support/tempdir.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

using namespace larendo::quiz;

namespace {

// The test the last writeTest made.
Test written;

// A test of n questions whose correct answer is (n mod 5) + 1; question 3 has
// only three answers. Built as the test builder builds it, and read back.
void writeTest(int n)
{
    // Each question is a line "Qn" followed by lettered answer lines, the correct one marked by a
    // trailing '*'; buildTestFile turns this source into the stored test file.
    QList<QByteArray> lines;
    for (int q = 1; q <= n; ++q) {
        lines << "Q" + QByteArray::number(q);
        // For q = 1 this gives 2 and for q = 5 it gives 1, so the correct answers cycle through
        // all five places.
        const int correct = q % 5 + 1;
        const int answers = q == 3 ? 3 : 5;
        for (int a = 1; a <= answers; ++a) {
            QByteArray line = QByteArray(1, char('A' + a - 1)) + ") answer " + QByteArray::number(a);
            // Question 3 would get 3 % 5 + 1 = 4, past its three answers, so answer 2 is starred
            // instead; correctOf must follow the same rule.
            if (a == (q == 3 ? 2 : correct))
                line += '*';
            lines << line;
        }
    }
    // The directory and its file are removed when it goes out of scope, so the test is read back
    // into written before returning.
    const QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.ini"));
    // A failing assertion here returns from writeTest only; the calling test goes on with whatever
    // written held before.
    ASSERT_TRUE(buildTestFile(lines, file).ok);
    const TestRead read = readTest(file, "test1");
    ASSERT_TRUE(read.test) << read.problem.toStdString();
    written = *read.test;
}

// Must stay in step with the starring in writeTest: 2 for question 3, q % 5 + 1 for every other
// question.
int correctOf(int q) { return q == 3 ? 2 : q % 5 + 1; }

// A random source that replays a seed: the same seed, the same run.
RandomSource seeded(quint32 seed)
{
    // Held by shared_ptr so every copy of the returned callable draws from the one generator,
    // consuming the seed's sequence once instead of restarting it per copy.
    auto generator = std::make_shared<QRandomGenerator>(seed);
    // bounded(bound) yields a value in [0, bound).
    return [generator](int bound) { return static_cast<int>(generator->bounded(bound)); };
}

// Tells makeRunOrder which file answers exist: question 3 stops at answer 3, and every other
// question has all five.
bool hasAnswer(int q, int a) { return q != 3 || a <= 3; }

// Answers every question of the run by the file's answer that answerOf gives.
OrderedRun runWith(const RunOrder &order, const std::function<int(int question)> &answerOf)
{
    OrderedRun run(written, order);
    // positionOf turns the file's answer number into the place where it was shown, so one answerOf
    // serves shuffled and unshuffled orders alike.
    while (!run.finished()) {
        const AskedQuestion &q = run.current();
        run.answer(q.positionOf(answerOf(q.number)));
    }
    return run;
}

} // namespace

class Order : public InTempDir {};

TEST_F(Order, WithoutSettingsEveryQuestionInFileOrderAndAnswersInPlace)
{
    // With no settings nothing is drawn or shuffled, so any call of the random source fails the
    // test.
    const RunOrder order = makeRunOrder(12, {}, hasAnswer, [](int) -> int {
        ADD_FAILURE() << "no draw";
        return 0;
    });
    ASSERT_EQ(order.count(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(order.asked[i].number, i + 1);
        EXPECT_EQ(order.asked[i].answers, (QList<int>{1, 2, 3, 4, 5})); // the empty ones keep their hidden place
    }
}

TEST_F(Order, ShuffledAndDrawnOrdersArePermutationsOfWhatTheFileHolds)
{
    struct Case {
        TestSettings settings;
        int asked;
        bool fileOrder;
    };
    // fileOrder marks the cases whose questions must stay ascending; a draw of 12 out of 12 asks
    // every question and is still expected in file order.
    const Case cases[] = {
        {{.shuffleQuestions = true}, 12, false},
        {{.draw = 5}, 5, true},
        {{.shuffleQuestions = true, .draw = 5}, 5, false},
        {{.draw = 12}, 12, true},
        {{.shuffleAnswers = true}, 12, true},
    };
    for (const Case &c : cases) {
        QSet<QList<int>> seen;
        // Forty seeds per case check that each order is valid and that orders vary from run to
        // run.
        for (quint32 seed = 1; seed <= 40; ++seed) {
            const RunOrder order = makeRunOrder(12, c.settings, hasAnswer, seeded(seed));
            ASSERT_EQ(order.count(), c.asked);
            QList<int> numbers;
            for (const AskedQuestion &q : order.asked) {
                numbers << q.number;
                QList<int> answers = q.answers;
                std::sort(answers.begin(), answers.end());
                // Only when answers are shuffled does question 3 lose its two empty places;
                // otherwise every question keeps places 1 to 5.
                const QList<int> shown =
                    q.number == 3 && c.settings.shuffleAnswers ? QList<int>{1, 2, 3} : QList<int>{1, 2, 3, 4, 5};
                EXPECT_EQ(answers, shown);
            }
            QList<int> sorted = numbers;
            std::sort(sorted.begin(), sorted.end());
            // Once sorted, a repeated number sits next to its twin, so adjacent_find finds any
            // duplicate.
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a question asked twice";
            EXPECT_GE(sorted.front(), 1);
            EXPECT_LE(sorted.back(), 12);
            if (c.fileOrder) {
                EXPECT_EQ(numbers, sorted);
            }
            // The key joins the question order with the first question's answer order, so a run
            // differing in either counts as new. Only the full draw without answer shuffling gives
            // one fixed key for all 40 seeds, so it must merely be non-empty; every other case
            // must give more than 20 distinct keys.
            seen.insert(numbers + order.asked.front().answers);
        }
        // Drawn anew for every run.
        EXPECT_GT(seen.size(), c.settings.draw == 12 && !c.settings.shuffleAnswers ? 0 : 20);
    }
}

TEST_F(Order, AShuffledRunGradesAndRecordsLikeTheUnshuffledOneWithTheSameAnswers)
{
    writeTest(10);
    // Right on 1, 2, 4, 6, 7, 9; wrong on the others.
    const QSet<int> right{1, 2, 4, 6, 7, 9};
    // A wrong choice is correctOf(q) % 3 + 1: for correct answers 1 to 5 this gives 2, 3, 1, 2, 3,
    // never the correct one and never past question 3's three answers.
    const auto answerOf = [&](int q) { return right.contains(q) ? correctOf(q) : correctOf(q) % 3 + 1; };
    const OrderedRun plain = runWith(makeRunOrder(10, {}, hasAnswer, systemRandom()), answerOf);
    const RunResult expected = plain.result();
    // 6 of 10 is exactly 60 %, a boundary, which belongs to grade 4.
    EXPECT_EQ(expected.correct, 6);
    EXPECT_EQ(expected.grade, 4);
    EXPECT_EQ(expected.wrongQuestions, (QList<int>{3, 5, 8, 10}));
    // Each of thirty seeds shuffles questions and answers differently, yet every run must grade
    // and record like the plain one.
    for (quint32 seed = 1; seed <= 30; ++seed) {
        const TestSettings shuffled{.shuffleQuestions = true, .shuffleAnswers = true};
        const OrderedRun run = runWith(makeRunOrder(10, shuffled, hasAnswer, seeded(seed)), answerOf);
        const RunResult r = run.result();
        EXPECT_EQ(r.correct, expected.correct);
        EXPECT_EQ(r.total, 10);
        EXPECT_EQ(r.grade, expected.grade);
        // Wrong questions by the place they were asked; the file's numbers behind them are the same.
        QList<int> fileNumbers;
        // A shuffled run lists wrong questions by their 1-based place in the asked order, so each
        // one is mapped back through order().asked to its file number.
        for (const int position : r.wrongQuestions)
            fileNumbers << run.order().asked[position - 1].number;
        std::sort(fileNumbers.begin(), fileNumbers.end());
        EXPECT_EQ(fileNumbers, expected.wrongQuestions);
        // The answers file gets the file's answer numbers whatever the screen showed.
        for (int i = 0; i < run.count(); ++i)
            EXPECT_EQ(run.chosenAnswers()[i], answerOf(run.askedNumbers()[i]));
    }
}

TEST_F(Order, ADrawnRunIsGradedOverTheQuestionsAsked)
{
    writeTest(12);
    const TestSettings draw5{.draw = 5};
    // 4 right of 5 is 80 %: a 5, where 4 of 12 would be a 2.
    OrderedRun run(written, makeRunOrder(12, draw5, hasAnswer, seeded(7)));
    for (int i = 0; i < 5; ++i) {
        const AskedQuestion &q = run.current();
        // Only the first asked question gets a wrong answer, whichever file number the draw gave
        // it.
        const int a = i == 0 ? correctOf(q.number) % 3 + 1 : correctOf(q.number);
        // answer returns true only for the answer that finishes the run, here the fifth.
        EXPECT_EQ(run.answer(q.positionOf(a)), i == 4);
    }
    EXPECT_EQ(run.result().grade, 5);
    EXPECT_EQ(run.result().total, 5);
    // The mistake is reported as place 1 in the asked order, not by its file number.
    EXPECT_EQ(run.result().wrongQuestions, QList<int>{1});
}

TEST_F(Order, KeysAnswerByThePlaceOnTheScreen)
{
    writeTest(5);
    // Seed 3 is relied on to move question 1's answers out of file order; the assertion below
    // stops the test if it does not.
    const RunOrder order = makeRunOrder(5, {.shuffleAnswers = true}, hasAnswer, seeded(3));
    OrderedRun run(written, order);
    const AskedQuestion &q = run.current();
    ASSERT_NE(q.answers, (QList<int>{1, 2, 3, 4, 5})) << "seed gives the answers in file order; pick another";
    // The correct answer of question 1 is 2: the key of the place where 2 stands scores.
    run.answer(q.positionOf(2));
    EXPECT_TRUE(run.mistakes().isEmpty());
    // Question 2's outcome is not checked; this call only advances the run to question 3, since
    // questions keep file order here.
    run.answer(1);
    // A place where no answer stands (question 3 has three) is a wrong answer, not a crash.
    ASSERT_EQ(run.current().answers.size(), 3);
    // Place 5 holds no answer for question 3, so it is recorded as a mistake with chosen answer 0.
    run.answer(5);
    ASSERT_FALSE(run.mistakes().isEmpty());
    EXPECT_EQ(run.mistakes().back().number, 3);
    EXPECT_EQ(run.mistakes().back().chosenAnswer, 0);
    // answerAt relabels an answer line with the letter of its screen place and keeps the rest,
    // trailing blank included; answerBody drops the letter and ") ".
    EXPECT_EQ(answerAt("C) answer 3 ", 1), QByteArray("A) answer 3 "));
    EXPECT_EQ(answerBody("E) x"), QByteArray("x"));
}

TEST_F(Order, LeavingOrRunningOutOfTimeCountsTheRestAsWrong)
{
    writeTest(10);
    OrderedRun run(written, makeRunOrder(10, {}, hasAnswer, systemRandom()));
    run.answer(run.current().positionOf(correctOf(1)));
    run.answer(run.current().positionOf(correctOf(2)));
    // finishUnanswered ends the run with questions 3 to 10 unanswered; they count as wrong and are
    // recorded with answer 0.
    run.finishUnanswered();
    EXPECT_TRUE(run.finished());
    const RunResult r = run.result();
    EXPECT_EQ(r.correct, 2);
    EXPECT_EQ(r.total, 10);
    // 2 of 10 is 20 %, on the lower boundary of grade 2.
    EXPECT_EQ(r.grade, 2);
    EXPECT_EQ(r.wrongQuestions, (QList<int>{3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(run.chosenAnswers(), (QList<int>{correctOf(1), correctOf(2), 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Order, ReviewShowsTheStudentsAnswerAndTheCorrectOneWhenAsked)
{
    writeTest(3);
    OrderedRun run(written, makeRunOrder(3, {}, hasAnswer, systemRandom()));
    // Without shuffling, screen places equal file answer numbers, so the file answer is passed
    // straight to answer.
    run.answer(correctOf(1));
    run.answer(1); // question 2's correct answer is 3
    // Question 3 is left unanswered and becomes the second mistake.
    run.finishUnanswered();
    // Review::None shows nothing, Review::Wrong shows each wrong question with the student's
    // choice but no correct answer, and Review::WrongWithCorrect adds the correct one.
    EXPECT_TRUE(reviewOf(written, run.mistakes(), Review::None).isEmpty());
    const QList<ReviewItem> wrong = reviewOf(written, run.mistakes(), Review::Wrong);
    ASSERT_EQ(wrong.size(), 2);
    EXPECT_EQ(wrong[0].heading, QStringLiteral("Вопрос 2"));
    EXPECT_EQ(wrong[0].question, QStringLiteral("Q2"));
    EXPECT_EQ(wrong[0].chosen, QStringLiteral("Ваш ответ: answer 1"));
    EXPECT_TRUE(wrong[0].correct.isEmpty());
    EXPECT_EQ(wrong[1].chosen, QStringLiteral("Ответ не дан."));
    const QList<ReviewItem> full = reviewOf(written, run.mistakes(), Review::WrongWithCorrect);
    EXPECT_EQ(full[0].correct, QStringLiteral("Правильный ответ: answer 3"));
    // Question 3's correct answer is its starred answer 2.
    EXPECT_EQ(full[1].correct, QStringLiteral("Правильный ответ: answer 2"));
    // A drawn order drops the number a source text gives its question.
    EXPECT_EQ(questionText(ansi("12. Что такое гипотеза?"), true), QStringLiteral("Что такое гипотеза?"));
    EXPECT_EQ(questionText(ansi("12. Что?"), false), QStringLiteral("12. Что?"));
    // A leading number not followed by a dot stays part of the text.
    EXPECT_EQ(questionText(ansi("2024 год"), true), QStringLiteral("2024 год"));
}

TEST(Timer, CountsDownWarnsOnceAtAMinuteAndExpiresAtZero)
{
    qint64 ms = 1000000;
    // The clock is the lambda, read on each query, so advancing ms moves time without waiting; 5
    // minutes give 300 seconds.
    TimeLimit limit(5, [&] { return ms; });
    EXPECT_TRUE(limit.limited());
    EXPECT_EQ(limit.secondsLeft(), 300);
    EXPECT_EQ(limit.remainingText(), QStringLiteral("Осталось времени: 5:00"));
    EXPECT_FALSE(limit.minuteWarningDue());
    // 239.001 s elapsed of 300 leaves 60.999 s, which counts up to 61 and so is not yet within the
    // last minute.
    ms += 239001; // 60.999 s left: still shown as 61
    EXPECT_EQ(limit.remainingText(), QStringLiteral("Осталось времени: 1:01"));
    EXPECT_FALSE(limit.minuteWarningDue());
    // Now 59.999 s are left, under a minute, so the warning becomes due.
    ms += 1000;
    EXPECT_TRUE(limit.minuteWarningDue());
    EXPECT_FALSE(limit.minuteWarningDue()) << "announced once";
    EXPECT_FALSE(limit.expired());
    // 299.999 s elapsed: the 1 ms left still shows as one whole second.
    ms += 59998;
    EXPECT_EQ(limit.secondsLeft(), 1);
    // At exactly 300 s the limit has expired.
    ms += 1;
    EXPECT_TRUE(limit.expired());
    EXPECT_EQ(limit.remainingText(), QStringLiteral("Осталось времени: 0:00"));
    // Long past expiry the remaining time stays at 0 rather than going negative.
    ms += 3600000;
    EXPECT_EQ(limit.secondsLeft(), 0);

    // Zero minutes means no limit: it never expires or warns, and it shows no text.
    TimeLimit none(0, [&] { return ms; });
    ms += 100000000;
    EXPECT_FALSE(none.limited());
    EXPECT_FALSE(none.expired());
    EXPECT_FALSE(none.minuteWarningDue());
    EXPECT_TRUE(none.remainingText().isEmpty());
}
