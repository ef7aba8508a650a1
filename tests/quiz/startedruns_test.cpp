#include "quiz/startedruns.h"

#include "platform/codec.h"

#include <gtest/gtest.h>

using namespace larendo::quiz;

namespace {

QByteArray ansi(const char *utf8) { return larendo::platform::toAnsi(QString::fromUtf8(utf8)); }

StartedRun run(const char *token, const QByteArray &user, const char *test = "test2")
{
    StartedRun r;
    r.token = token;
    r.user = user;
    r.testName = test;
    r.begun = QDateTime(QDate(2026, 3, 9), QTime(10, 0, 5));
    r.minutes = 20;
    r.version = "5d41402a";
    r.asked = {3, 1, 2};
    return r;
}

} // namespace

// The record read back: only the user's runs never ended, in any letter case,
// whatever the name holds; each with the answers given in order; lines that
// do not read, and answers beyond the questions asked, are passed over.
TEST(StartedRuns, OnlyTheUsersUnendedRunsAreReadBack)
{
    const QByteArray name = ansi("Иванов | мл.");
    const QByteArray content =
        begunLine(run("a", name)) + "\r\n" + answerLine("a", 2, true) + "\r\n" + begunLine(run("b", name, "test3"))
        + "\r\n" + answerLine("b", 1, false) + "\r\n" + endedLine("b", false) + "\r\n" + begunLine(run("c", "petrov"))
        + "\r\n" + "begun | d | not a date | test1 | 0 | x | 1 | " + name + "\r\n" + answerLine("a", 0, false) + "\r\n"
        + answerLine("a", 5, false) + "\r\n" + answerLine("a", 4, true) + "\r\n" + "garbage\r\n";
    const QList<StartedRun> runs = unfinishedRunsIn(content, ansi("иванов | МЛ."));
    ASSERT_EQ(runs.size(), 1);
    const StartedRun &r = runs[0];
    EXPECT_EQ(r.token, QByteArray("a"));
    EXPECT_EQ(r.user, name);
    EXPECT_EQ(r.testName, QByteArray("test2"));
    EXPECT_EQ(r.begun, QDateTime(QDate(2026, 3, 9), QTime(10, 0, 5)));
    EXPECT_EQ(r.minutes, 20);
    EXPECT_EQ(r.version, QByteArray("5d41402a"));
    EXPECT_EQ(r.asked, (QList<int>{3, 1, 2}));
    EXPECT_EQ(r.chosen, (QList<int>{2, 0, 5}));
    EXPECT_EQ(r.correct, (QList<bool>{true, false, false}));
    const RunResult result = r.result();
    EXPECT_EQ(result.correct, 1);
    EXPECT_EQ(result.total, 3);
    EXPECT_EQ(result.grade, 2);
    EXPECT_EQ(result.wrongQuestions, (QList<int>{2, 3}));

    // A run cut short before any answer: every question wrong, none given.
    StartedRun none = run("e", name);
    EXPECT_EQ(none.allChosen(), (QList<int>{0, 0, 0}));
    EXPECT_EQ(none.result().grade, 1);
}
