// A sign-in looks for the student's runs cut short in the started-run record,
// read whole; the grade sheet reads it for its notes. A year of a class: 20,000
// runs of 12 answers each (target: within 300 ms, as the analysis).
#include "quiz/startedruns.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray runsFile(int runs)
{
    QByteArray content;
    const QDateTime at(QDate(2026, 3, 9), QTime(8, 0));
    for (int i = 0; i < runs; ++i) {
        larendo::quiz::StartedRun run;
        run.token = QByteArray::number(i, 16).rightJustified(16, '0');
        run.user = "student" + QByteArray::number(i % 300);
        run.testName = "test" + QByteArray::number(1 + i % 5);
        run.begun = at.addSecs(i);
        run.minutes = 20;
        run.version = "5d41402a";
        run.asked = {3, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        content += larendo::quiz::begunLine(run) + "\r\n";
        for (int k = 0; k < 12; ++k)
            content += larendo::quiz::answerLine(run.token, 1 + k % 5, k % 2 == 0) + "\r\n";
        if (i % 100 != 7) // now and then one cut short
            content += larendo::quiz::endedLine(run.token, false) + "\r\n";
    }
    return content;
}

void UnfinishedRunsAtSignIn(benchmark::State &state)
{
    const QByteArray content = runsFile(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(larendo::quiz::unfinishedRunsIn(content, "student7"));
    state.counters["bytes"] = double(content.size());
}
BENCHMARK(UnfinishedRunsAtSignIn)->Arg(20000)->Unit(benchmark::kMillisecond);

void CutShortRunsForTheGradeSheet(benchmark::State &state)
{
    const QByteArray content = runsFile(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(larendo::quiz::cutShortLastRunsIn(content));
}
BENCHMARK(CutShortRunsForTheGradeSheet)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
