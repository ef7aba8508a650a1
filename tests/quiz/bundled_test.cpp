// The bundled tests cannot be passed by a surface cue: a student who always
// picks the longest answer, the first or the last gets at most a 2.
#include "quiz/grading.h"
#include "quiz/test.h"
#include "quiz/testfile.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

using namespace larendo::quiz;

namespace {

// The answers shown, as (file number, stored text), in screen order.
using Shown = QList<std::pair<int, QByteArray>>;

int longest(const Shown &shown)
{
    // The first of the longest, as a student reading from the top would take it.
    std::pair<int, QByteArray> best = shown.front();
    for (const auto &a : shown) {
        if (answerBody(a.second).trimmed().size() > answerBody(best.second).trimmed().size())
            best = a;
    }
    return best.first;
}

} // namespace

TEST(BundledTests, NoSurfaceCueGivesMoreThanATwo)
{
    const QDir folder(QStringLiteral(LARENDO_SOURCE_DIR "/course/data/tests"));
    const QStringList files = folder.entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    const std::pair<const char *, std::function<int(const Shown &)>> strategies[] = {
        {"longest", longest},
        {"first", [](const Shown &s) { return s.front().first; }},
        {"last", [](const Shown &s) { return s.back().first; }},
    };
    for (const QString &name : files) {
        const TestRead read = readTest(folder.absoluteFilePath(name), "test");
        ASSERT_TRUE(read.test) << read.problem.toStdString();
        const int total = read.test->total();
        for (const auto &[strategy, pick] : strategies) {
            int correct = 0;
            for (const TestQuestion &q : read.test->questions) {
                Shown shown;
                for (int a = 1; a <= 5; ++a) {
                    if (!q.answers[size_t(a - 1)].isEmpty())
                        shown.append({a, q.answers[size_t(a - 1)]});
                }
                ASSERT_FALSE(shown.isEmpty());
                if (pick(shown) == q.correct)
                    ++correct;
            }
            EXPECT_LE(gradeFor(correct, total), 2) << name.toStdString() << ": always the " << strategy
                                                   << " answer is right " << correct << " of " << total;
        }
    }
}
