/*
 * Runs a course folder's test on this computer and keeps its record beside the log. begin reads
 * the test, counts the run in users.ini and writes the begun line. answer writes one step per
 * answer. finish saves the grade, then writes the log line, the answers line and the end mark
 * together through writeRunLines. drop writes only the end mark. A line the record refuses is kept
 * in this computer's kept-lines file to be written later. Once one step waits there, every later
 * step and the end mark wait there too, so that they stay in order.
 */
#include "folderrun.h"

#include "access/userregistry.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "quiz/answerlog.h"
#include "quiz/coursesettings.h"
#include "quiz/gating.h"
#include "quiz/grading.h"
#include "quiz/testfile.h"

#include <cstdio>

namespace larendo::session {

namespace {

// A kept line maps to its file. Both kinds of end become a runs-file line built by endedLine,
// flagged when the run was cut short.
quiz::RecordLine recordLineOf(const quiz::KeptLine &kept)
{
    using File = quiz::RecordLine::File;
    switch (kept.kind) {
    case quiz::KeptKind::LogLine:
        return {File::Log, kept.line};
    case quiz::KeptKind::AnswersLine:
        return {File::Answers, kept.line};
    case quiz::KeptKind::RunStep:
        return {File::Runs, kept.line};
    case quiz::KeptKind::RunEnded:
    case quiz::KeptKind::RunCutShort:
        break;
    }
    return {File::Runs, quiz::endedLine(kept.line, kept.kind == quiz::KeptKind::RunCutShort)};
}

// Warnings go only to stderr, with the program's prefix.
void warn(const QString &text) { std::fprintf(stderr, "larendo: %s\n", qPrintable(text)); }

} // namespace

// An empty list touches no file. Every line goes beside the first line's log path, and
// appendRecordLines gives one text per line, empty when written. Each refused line goes to
// unwritten, in order, and its reason to the result.
QStringList writeRunLines(const platform::Course &course, const QList<quiz::KeptLine> &lines,
                          QList<quiz::KeptLine> &unwritten)
{
    if (lines.isEmpty())
        return {};
    QList<quiz::RecordLine> record;
    for (const quiz::KeptLine &line : lines)
        record.append(recordLineOf(line));
    const QStringList refused = quiz::appendRecordLines(course, lines.front().logPath, record);
    QStringList problems;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (refused[i].isEmpty())
            continue;
        problems.append(refused[i]);
        unwritten.append(lines[i]);
    }
    return problems;
}

// A single line written through writeRunLines; its first reason is raised.
void writeKeptLine(const platform::Course &course, const quiz::KeptLine &line)
{
    QList<quiz::KeptLine> unwritten;
    if (const QStringList problems = writeRunLines(course, {line}, unwritten); !problems.isEmpty())
        platform::raise(problems.front());
}

FolderRun::FolderRun(const platform::Course &course, QByteArray logPath, std::unique_ptr<quiz::TestRun> run)
    : course_(course), logPath_(std::move(logPath)), run_(std::move(run))
{
}

RunBegun FolderRun::begin(const platform::Course &course, const QByteArray &user, const QByteArray &testName,
                          const QByteArray &logPath, const quiz::RandomSource &random, const quiz::SteadyClock &clock)
{
    // A test that cannot be taken to its end is not begun.
    quiz::TestRead read = quiz::readTest(course.path(quiz::testFileOf(testName)), testName);
    // An unreadable test returns its problem, with no run and nothing counted.
    if (!read.test)
        return {nullptr, read.problem};
    const quiz::CourseSettings settings = quiz::readCourseSettings(course).settings; // damaged: the old rules
    // Counted before the first question: a run left by killing the program counts all the same.
    if (const int index = quiz::testIndex(testName); index > 0) {
        access::CountedRun counted;
        try {
            counted = access::countRun(course, user, index, settings.runsLimit);
        } catch (const platform::PlatformError &e) {
            return {nullptr, QStringLiteral("Тест не начат: попытку не удалось записать. %1").arg(e.message())};
        }
        if (!counted.begun)
            return {nullptr, quiz::runsRefusal(settings, counted.runs)};
    }
    std::unique_ptr<FolderRun> run(
        new FolderRun(course, logPath, std::make_unique<quiz::TestRun>(std::move(*read.test), random, clock)));
    // The started record is filled in before the begun line is written. If even that line could
    // not be kept, the token is cleared, so later steps, finish and drop all leave the record
    // alone.
    quiz::StartedRun &started = run->started_;
    started.token = quiz::newRunToken();
    started.user = user;
    started.testName = testName;
    started.begun = platform::now();
    started.minutes = run->run_->settings().minutes;
    started.version = run->run_->test().version;
    started.asked = run->run_->run().askedNumbers();
    run->recordStep(quiz::begunLine(started));
    if (run->recordBroken_)
        started.token.clear(); // never begun in the record: nothing to end there
    return {std::move(run), {}};
}

void FolderRun::recordStep(const QByteArray &line)
{
    // Nothing is recorded without a token or a log path, or once the record broke.
    if (started_.token.isEmpty() || logPath_.isEmpty() || recordBroken_)
        return;
    // Steps go straight to the record until one is refused; from then on this and every later step
    // go to the kept-lines file.
    if (!stepsKeptHere_) {
        try {
            quiz::appendRunLine(course_, logPath_, line);
            return;
        } catch (const platform::PlatformError &e) {
            warn(e.message());
            stepsKeptHere_ = true; // the steps after it follow it here, in order
        }
    }
    try {
        quiz::keepLines(quiz::keptLinesFile(), {{course_.root(), quiz::KeptKind::RunStep, logPath_, line}});
    } catch (const platform::PlatformError &e) {
        warn(e.message());
        recordBroken_ = true; // the record would miss this step: no later answer helps, only the run's end
    }
}

void FolderRun::keepEndHere(const quiz::KeptLine &ended)
{
    try {
        quiz::keepLines(quiz::keptLinesFile(), {ended});
    } catch (const platform::PlatformError &e) {
        warn(e.message());
    }
}

std::optional<quiz::Ending> FolderRun::answer(int position)
{
    // An expired limit ends the run as TimeUp, without taking or recording the answer.
    if (run_->limit().expired())
        return quiz::Ending::TimeUp; // an answer after the time is not counted
    const qsizetype mistakes = run_->run().mistakes().size();
    const bool last = run_->answer(position);
    // Correctness is derived from the count of mistakes: 2 before and 3 after means a wrong
    // answer, while 2 and 2 means a right one.
    const bool correct = run_->run().mistakes().size() == mistakes;
    recordStep(quiz::answerLine(started_.token, run_->run().chosenAnswers().last(), correct));
    if (last)
        return quiz::Ending::Answered;
    return std::nullopt;
}

quiz::Finished FolderRun::finish(quiz::Ending ending)
{
    const quiz::CourseSettings settings = quiz::readCourseSettings(course_).settings;
    const QByteArray &user = started_.user;
    quiz::Finished f;
    f.ending = ending;
    f.at = platform::now();
    f.policy = settings.grades;
    f.result = run_->finish();
    // If saving fails, the stored grade stays the run's own grade.
    f.storedGrade = f.result.grade;
    // The grade goes first; a log or file that fails does not hold the student in the test.
    if (const int index = quiz::testIndex(f.result.testName); index > 0) {
        try {
            const int grade = f.result.grade;
            f.storedGrade = access::saveRun(
                                course_, user, index,
                                [&](int stored) { return quiz::gradeToStore(settings.grades, stored, grade); }, 0)
                                .grade;
        } catch (const platform::PlatformError &e) {
            f.record.gradeProblem = QStringLiteral("Оценка не записана в файл пользователей: %1.").arg(e.message());
            // The grade problem is marked separately when users.ini was held open.
            f.record.gradeHeldOpen = e.kind() == platform::ErrorKind::HeldOpen;
        }
    }
    QList<quiz::KeptLine> lines{{course_.root(), quiz::KeptKind::LogLine, logPath_,
                                 quiz::testLogLine(user, f.at, f.result.testName, f.result.grade)},
                                {course_.root(), quiz::KeptKind::AnswersLine, logPath_,
                                 quiz::answersLine(user, f.at, f.result.testName, run_->run().askedNumbers(),
                                                   run_->run().chosenAnswers(), run_->test().version)}};
    // The end mark is added only when the run was recorded as begun.
    if (!started_.token.isEmpty() && !logPath_.isEmpty()) { // else the next sign-in would finish it once more
        const quiz::KeptLine ended{course_.root(), quiz::KeptKind::RunEnded, logPath_, started_.token};
        // After its steps: a run whose steps wait on this computer ends there too.
        if (stepsKeptHere_)
            keepEndHere(ended);
        else
            lines.append(ended);
    }
    QStringList problems = writeRunLines(course_, lines, f.record.unwritten);
    // The end mark is the program's own: the student is not told of it.
    if (!f.record.unwritten.isEmpty() && f.record.unwritten.last().kind == quiz::KeptKind::RunEnded)
        warn(problems.takeLast());
    if (!problems.isEmpty()) {
        QStringList told;
        for (const QString &p : problems)
            told << p + u'.';
        f.record.logProblem = told.join(u' ');
        // "Оценка сохранена." is added only when the grade itself was written.
        if (f.record.gradeProblem.isEmpty())
            f.record.logProblem += QStringLiteral(" Оценка сохранена.");
        f.record.logProblem += QStringLiteral(" Сообщите администратору, что журнал тестов недоступен.");
    }
    // started_ is cleared, so a drop after finish does nothing.
    started_ = {};
    f.review = run_->review();
    return f;
}

void FolderRun::drop()
{
    if (started_.token.isEmpty() || logPath_.isEmpty())
        return;
    // Counted when it began; dropped now, so that no sign-in finishes it.
    const quiz::KeptLine ended{course_.root(), quiz::KeptKind::RunEnded, logPath_, started_.token};
    started_ = {};
    // Once steps wait on this computer, the end mark waits there too, after them.
    if (stepsKeptHere_)
        return keepEndHere(ended);
    try {
        writeKeptLine(course_, ended);
    } catch (const platform::PlatformError &e) {
        warn(e.message());
        // If the record refuses the end mark, it is kept here. A failure there too is dropped
        // silently.
        try {
            quiz::keepLines(quiz::keptLinesFile(), {ended}); // written at the next start
        } catch (const platform::PlatformError &) {
        }
    }
}

} // namespace larendo::session
