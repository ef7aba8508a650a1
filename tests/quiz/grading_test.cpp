/*
 * Checks the grading rules through their results: the grade band for a share of correct answers,
 * the test number read from a test's name, the answer a key press stands for, the Russian result
 * message shown after a run, and how its percent is rounded.
 */
#include "quiz/grading.h"
#include "quiz/testrun.h"

#include <gtest/gtest.h>

using namespace larendo::quiz;

// Bands start at 20, 40, 60 and 80 % for grades 2 to 5, so 8 of 10 is exactly 80 % and gets a 5,
// while 7 of 10 gets a 4; anything below 20 % gets a 1.
TEST(Grading, ABoundaryBelongsToTheHigherBand)
{
    struct Case {
        int correct, total, grade;
    };
    const Case cases[] = {
        {10, 10, 5}, {8, 10, 5}, {7, 10, 4}, {6, 10, 4}, {5, 10, 3}, {4, 10, 3}, {3, 10, 2}, {2, 10, 2},
        {1, 10, 1},  {0, 10, 1}, {4, 5, 5},  {3, 5, 4},  {1, 1, 5},  {0, 1, 1},  {1, 3, 2},  {2, 3, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gradeFor(c.correct, c.total), c.grade) << c.correct << " of " << c.total;
    // Every share exactly on a boundary of 20, 40, 60 or 80 %, over many totals.
    const std::pair<int, int> floors[] = {{80, 5}, {60, 4}, {40, 3}, {20, 2}};
    for (int total = 1; total <= 300; ++total) {
        for (int correct = 0; correct <= total; ++correct) {
            // Integer arithmetic finds the exact boundaries without floating point: 4 of 5 gives
            // 400 == 80 * 5, so it must grade 5.
            const int scaled = 100 * correct;
            for (const auto &[floor, grade] : floors) {
                if (scaled == floor * total) {
                    ASSERT_EQ(gradeFor(correct, total), grade) << correct << " of " << total;
                }
            }
        }
    }
}

// Only test1 to test12 give their number; test0, test13 and any other name give 0.
TEST(Grading, TestIndexFollowsTheName)
{
    const std::pair<const char *, int> cases[] = {{"test1", 1}, {"test9", 9},  {"test10", 10}, {"test12", 12},
                                                  {"test0", 0}, {"test13", 0}, {"exam1", 0},   {"test", 0}};
    for (const auto &[name, index] : cases)
        EXPECT_EQ(testIndex(name), index) << name;
}

// A key maps to answers 1 to 5 by the digits and by the letters A to E, and to 0 when it answers
// nothing; with Qt::Key_unknown the typed text alone decides.
TEST(Keys, DigitsAndLettersByTheirPlaceOnTheKeyboard)
{
    struct Case {
        const char *name;
        int key;
        QString text;
        int answer;
    };
    const Case cases[] = {
        {"digit-1", Qt::Key_1, QStringLiteral("1"), 1},
        {"digit-5", Qt::Key_5, QStringLiteral("5"), 5},
        {"latin-a", Qt::Key_A, QStringLiteral("a"), 1},
        {"latin-E-shifted", Qt::Key_E, QStringLiteral("E"), 5},
        // The Russian layout names the same keys by their Cyrillic letters.
        {"russian-ef-is-A", 0x0424, QStringLiteral("ф"), 1},
        {"russian-i-is-B", 0x0418, QStringLiteral("и"), 2},
        {"russian-es-is-C", 0x0421, QStringLiteral("с"), 3},
        {"russian-ve-is-D", 0x0412, QStringLiteral("в"), 4},
        {"russian-u-is-E", 0x0423, QStringLiteral("у"), 5},
        {"text-only", Qt::Key_unknown, QStringLiteral("у"), 5},
        // Keys that answer nothing.
        {"digit-6", Qt::Key_6, QStringLiteral("6"), 0},
        {"digit-0", Qt::Key_0, QStringLiteral("0"), 0},
        {"latin-f", Qt::Key_F, QStringLiteral("f"), 0},
        {"russian-a-looks-latin", 0x0410, QStringLiteral("а"), 0}, // the F key
        {"tab", Qt::Key_Tab, QStringLiteral("\t"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(answerOfKey(c.key, c.text), c.answer) << c.name;
}

// A grade below 3 adds a line saying the next lecture stays closed, except for test10, which opens
// nothing; when the last field is false, the wrong questions are not listed.
TEST(Result, TellsCountPercentGradeAndWrongQuestions)
{
    struct Case {
        const char *name;
        RunResult result;
        const char *text;
    };
    const Case cases[] = {
        {"nine-of-twelve",
         {"test1", 9, 12, 4, {3, 7, 11}},
         "Тестирование №1: правильных ответов 9 из 12 (75\u00a0%). Оценка: 4. Ошибки в вопросах: 3, 7, 11."},
        {"all-right",
         {"test2", 5, 5, 5, {}},
         "Тестирование №2: правильных ответов 5 из 5 (100\u00a0%). Оценка: 5. Ошибок нет."},
        {"below-three",
         {"test3", 1, 3, 2, {2, 3}},
         "Тестирование №3: правильных ответов 1 из 3 (33,3\u00a0%). Оценка: 2. Ошибки в вопросах: 2, 3.\n"
         "Следующая лекция останется закрытой, пока тест не будет сдан на оценку 3 или выше."},
        {"last-test-opens-nothing",
         {"test10", 0, 1, 1, {1}},
         "Тестирование №10: правильных ответов 0 из 1 (0\u00a0%). Оценка: 1. Ошибки в вопросах: 1."},
        {"wrong-ones-not-told", // by the class server, for a test without a review
         {"test4", 2, 3, 4, {}, false},
         "Тестирование №4: правильных ответов 2 из 3 (66,7\u00a0%). Оценка: 4."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(resultMessage(c.result).toStdString(), std::string(c.text)) << c.name;
}

// The percent has one decimal with a comma, and a trailing zero is dropped, so 4 of 5 gives 80; 1
// of 16 is 6.25 and rounds up to 6,3, but 3999 of 5000 is 79.98 and stays 79,9, so the text never
// shows a band the grade did not reach.
TEST(Result, PercentIsRoundedButNeverUpIntoTheNextBand)
{
    const std::tuple<int, int, const char *> cases[] = {
        {2, 3, "66,7"},        {1, 3, "33,3"}, {399, 500, "79,8"}, {3999, 5000, "79,9"},  {4, 5, "80"},
        {0, 7, "0"},           {1, 8, "12,5"}, {1, 16, "6,3"},     {5999, 10000, "59,9"}, {1999, 10000, "19,9"},
        {7999, 10000, "79,9"}, {6, 7, "85,7"}, {1, 1, "100"},
    };
    for (const auto &[correct, total, text] : cases)
        EXPECT_EQ(percentText(correct, total), QString::fromUtf8(text)) << correct << " of " << total;
}
