#pragma once
// A run of a course folder's test: graded on this computer from the test file
// read whole, counted in users.ini as it begins, each step in the runs file
// beside the log (so that a run cut short is finished at the next sign-in, on
// any computer), and on finishing the grade into users.ini, then the log
// line, the answers line and the end mark under one hold of the log's lock.
#include "store.h"

#include "platform/course.h"
#include "quiz/pendinggrades.h"
#include "quiz/startedruns.h"
#include "quiz/testrun.h"

#include <memory>

namespace larendo::session {

class FolderRun : public StoreRun {
public:
    // Counts the run and records its beginning; the reason it cannot begin, in Russian.
    static RunBegun begin(const platform::Course &course, const QByteArray &user, const QByteArray &testName,
                          const QByteArray &logPath, const quiz::RandomSource &random, const quiz::SteadyClock &clock);

    quiz::ShownQuestion shown() const override { return run_->shown(); }
    bool hasAnswerAt(int position) const override { return run_->hasAnswerAt(position); }
    quiz::TimeLimit &limit() override { return run_->limit(); }
    std::optional<quiz::Ending> answer(int position) override;
    quiz::Finished finish(quiz::Ending ending) override;
    void drop() override;

private:
    FolderRun(const platform::Course &course, QByteArray logPath, std::unique_ptr<quiz::TestRun> run);
    // A step the record of runs could not take leaves the run as it is: the
    // student goes on, the step and those after it kept on this computer, to
    // be written at the next start (as the finished run's other lines are).
    // Only when this computer refuses them too does the record follow the run
    // no further but to its end.
    void recordStep(const QByteArray &line);
    void keepEndHere(const quiz::KeptLine &ended);

    platform::Course course_;
    QByteArray logPath_;
    std::unique_ptr<quiz::TestRun> run_;
    quiz::StartedRun started_;   // the run's record; no token when it could not begin there
    bool stepsKeptHere_ = false; // a step was refused: it and the later ones wait on this computer
    bool recordBroken_ = false;  // this computer refused one too: the record follows the run no further
};

// The lines a finished run leaves beside one log, written together: each one
// refused goes to unwritten whole, to be written later in order. Gives why
// each refused line was not written.
QStringList writeRunLines(const platform::Course &course, const QList<quiz::KeptLine> &lines,
                          QList<quiz::KeptLine> &unwritten);
// One line kept earlier; raises why it was not written.
void writeKeptLine(const platform::Course &course, const quiz::KeptLine &line);

} // namespace larendo::session
