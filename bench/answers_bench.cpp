// The teacher's analysis of the answers file: 100,000 runs of 12 questions
// from a class, read and summed (target: within 300 ms).
#include "quiz/answerlog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "platform/course.h"
#include <QDir>
#include <benchmark/benchmark.h>
#include <map>

// The benchmarks work in a course folder made their current directory; one
// course per folder, as the program keeps it (with what it knows of the files).
static larendo::platform::Course here()
{
    static std::map<QString, larendo::platform::Course> courses;
    const QString folder = QDir::currentPath();
    return courses.try_emplace(folder, folder).first->second;
}

namespace {

QByteArray answersFile(int lines)
{
    QRandomGenerator random(20);
    QByteArray content;
    const QDateTime at(QDate(2026, 3, 9), QTime(8, 0));
    for (int i = 0; i < lines; ++i) {
        QList<int> questions{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        for (qsizetype k = questions.size() - 1; k > 0; --k)
            std::swap(questions[k], questions[random.bounded(int(k + 1))]);
        QList<int> chosen;
        for (int k = 0; k < 12; ++k)
            chosen << random.bounded(6);
        content += larendo::quiz::answersLine("student" + QByteArray::number(i % 300), at.addSecs(i),
                                              "test" + QByteArray::number(1 + i % 5), questions, chosen)
                   + "\r\n";
    }
    return content;
}

void AnalyseAnswersFile(benchmark::State &state)
{
    const QByteArray content = answersFile(static_cast<int>(state.range(0)));
    const larendo::quiz::CorrectAnswers correct = [](const QByteArray &) {
        return larendo::quiz::CurrentTest{{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}, {}};
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(larendo::quiz::analyseAnswers(content, correct));
    state.counters["bytes"] = double(content.size());
}
BENCHMARK(AnalyseAnswersFile)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same from the file on disk, with the course's test files read for the correct answers.
void ReadAnswersFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QFile file(dir.filePath(QStringLiteral("otchet.txt.answers")));
    if (!file.open(QIODevice::WriteOnly) || file.write(answersFile(static_cast<int>(state.range(0)))) < 0) {
        state.SkipWithError("cannot write the answers file");
        return;
    }
    file.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(larendo::quiz::readAnswersAnalysis(here(), "otchet.txt"));
    QDir::setCurrent(previous);
}
BENCHMARK(ReadAnswersFile)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
