#include "session.h"

#include "platform/clock.h"
#include "platform/codec.h"
#include "platform/error.h"
#include "quiz/answerlog.h"
#include "quiz/gating.h"
#include "quiz/grading.h"
#include "quiz/testtakers.h"

#include <QTimer>

#include <cstdio>

namespace larendo::session {

Session::Session(platform::Course course, std::unique_ptr<Store> store, QObject *parent)
    : QObject(parent), course_(std::move(course)), store_(std::move(store)), clock_(new QTimer(this))
{
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &Session::tick);
}

Session::~Session() = default;

namespace {

// The course's own text first, then what it means and who can mend it.
[[noreturn]] void raiseUnreadableGrades(const platform::PlatformError &e, const QByteArray &user)
{
    platform::raise(QStringLiteral("%1. В файле пользователей у «%2» записана оценка, которая не является числом: "
                                   "оценки этого пользователя прочитать нельзя. Сообщите преподавателю: файл "
                                   "пользователей нужно исправить")
                        .arg(e.message(), platform::fromAnsi(user)));
}

} // namespace

void Session::readAdminSettings()
{
    admin_ = store_->adminSettings();
    adminRead_ = true;
}

QStringList Session::userNames() { return platform::fromAnsiLines(store_->registeredUsers()); }

QString Session::userName() const { return platform::fromAnsi(user_); }

Answer Session::registerUser(const QString &name, const QString &password)
{
    const QString adminLogin = adminRead_ ? platform::fromAnsi(admin_.login) : QString();
    // A refusal says why: which character, too long, the administrator's name.
    if (const access::NewUserCheck check = access::checkNewUser(name, password, adminLogin); !check.ok())
        return {false, access::refusalText(check), {}};
    const QByteArray user = platform::toAnsi(name);
    const access::RegistrationResult result = store_->registerUser(user, platform::toAnsi(password));
    if (result.status == access::Registration::AlreadyRegistered)
        return {false, access::refusalText({access::Refusal::AlreadyRegistered}), {}};
    user_ = user;
    return {true, QStringLiteral("Пользователь зарегистрирован.Нажмите \"Далее>>\""),
            platform::fromAnsiLines(result.list)};
}

Answer Session::removeUser(const QString &name, const QString &password)
{
    const access::RemovalResult result = store_->removeUser(platform::toAnsi(name), platform::toAnsi(password));
    if (result.status == access::Removal::WrongPassword)
        return {false, kWrongNameOrPassword, {}};
    return {true, {}, platform::fromAnsiLines(result.list)};
}

SignInResult Session::signIn(const QString &name, const QString &password)
{
    user_ = platform::toAnsi(name);
    const QByteArray typed = platform::toAnsi(password);
    if (const std::optional<bool> admin = store_->signInAdministrator(user_, typed)) {
        if (!*admin)
            return SignInResult::WrongAdminPassword;
        readAdminSettings(); // the store tells them only to the administrator
        role_ = Role::Administrator;
        return SignInResult::Administrator;
    }
    if (adminRead_ && user_ == admin_.login) {
        if (typed != admin_.password)
            return SignInResult::WrongAdminPassword;
        role_ = Role::Administrator;
        signInNote_ = finishCutShortRuns();
        return SignInResult::Administrator;
    }
    const std::optional<access::UserRecord> record = store_->signIn(user_, typed);
    if (!record)
        return SignInResult::Refused;
    access::GradeArray grades{};
    try {
        for (int n = 1; n <= kTestCount; ++n)
            grades[size_t(n)] = access::gradeOf(record->gradeTexts[size_t(n)]);
    } catch (const platform::PlatformError &e) {
        raiseUnreadableGrades(e, user_);
    }
    grades_ = grades;
    role_ = Role::Student; // only now: a sign-in stopped by an error saves nothing on leaving
    signInNote_ = finishCutShortRuns();
    return SignInResult::Student;
}

void Session::signOut()
{
    leaveRun();
    if (role_ != Role::Nobody)
        store_->signOut();
    role_ = Role::Nobody;
    user_.clear();
    grades_ = {};
    unsaved_.clear();
    signInNote_.clear();
}

QList<QByteArray> Session::lockedItems() const
{
    QList<QByteArray> items;
    if (role_ != Role::Student)
        return items;
    for (int n = 1; n <= kTestCount; ++n) {
        if (grades_[size_t(n)] < quiz::kPassMark)
            items += quiz::unlockedBy(access::testKey(n));
    }
    return items;
}

QList<QByteArray> Session::openedItems() const
{
    QList<QByteArray> items;
    for (int n = 1; n <= 12; ++n) {
        if (grades_[size_t(n)] >= quiz::kPassMark)
            items += quiz::unlockedBy(access::testKey(n));
    }
    return items;
}

// A test never taken shows as a dash, told from a grade of 1 by the test log.
QStringList Session::gradeTexts(const QByteArray &user)
{
    access::GradeArray grades{};
    if (role_ == Role::Student) {
        grades = grades_;
    } else {
        try {
            grades = store_->grades(user);
        } catch (const platform::PlatformError &e) {
            raiseUnreadableGrades(e, user);
        }
    }
    // A store that keeps no log in the course folder told a test never taken by its grade 0 already.
    const std::optional<quiz::TestTakers> takers =
        grades[1] == 1 && store_->recordsInCourseFolder()
            ? quiz::TestTakers::load(course_, admin_.testLogPath, access::testKey(1))
            : std::nullopt;
    QStringList texts;
    for (int k = 1; k <= 12; ++k)
        texts << quiz::gradeText(k, grades[size_t(k)], user, takers);
    return texts;
}

QString Session::beginRun(const QByteArray &testName, const quiz::RandomSource &random, const quiz::SteadyClock &clock)
{
    if (RunBegun begun = store_->beginRun(user_, testName); begun.run || !begun.refusal.isEmpty()) {
        if (!begun.run)
            return begun.refusal;
        storeRun_ = std::move(begun.run);
        if (timed())
            clock_->start();
        return {};
    }
    // A test that cannot be taken to its end is not begun.
    quiz::TestRead read = store_->readTest(testName);
    if (!read.test)
        return read.problem;
    const quiz::CourseSettings course = store_->courseSettings().settings; // damaged: the course's old rules
    // Counted before the first question: a run left by killing the program counts all the same.
    if (const int index = quiz::testIndex(testName); index > 0) {
        access::CountedRun counted;
        try {
            counted = store_->countRun(user_, index, course.runsLimit);
        } catch (const platform::PlatformError &e) {
            return QStringLiteral("Тест не начат: попытку не удалось записать. %1").arg(e.message());
        }
        if (!counted.begun)
            return quiz::runsRefusal(course, counted.runs);
    }
    run_ = std::make_unique<quiz::TestRun>(std::move(*read.test), random, clock);
    started_ = {};
    started_.token = quiz::newRunToken();
    started_.user = user_;
    started_.testName = testName;
    started_.begun = platform::now();
    started_.minutes = run_->settings().minutes;
    started_.version = run_->test().version;
    started_.asked = run_->run().askedNumbers();
    recordBroken_ = false;
    recordStep([&] { store_->recordRunBegun(admin_.testLogPath, started_); });
    if (recordBroken_)
        started_.token.clear(); // never begun in the record: nothing to end there
    if (timed())
        clock_->start();
    return {};
}

// A step the record of runs could not take leaves the run as it is: the
// student goes on, and its end is recorded whole all the same. Only a run cut
// short then goes unfinished.
void Session::recordStep(const std::function<void()> &step)
{
    if (started_.token.isEmpty() || admin_.testLogPath.isEmpty() || recordBroken_)
        return;
    try {
        step();
    } catch (const platform::PlatformError &e) {
        std::fprintf(stderr, "larendo: %s\n", qPrintable(e.message()));
        recordBroken_ = true; // the record would miss this step: no later answer helps, only the run's end
    }
}

quiz::TimeLimit *Session::limit() const
{
    if (storeRun_)
        return &storeRun_->limit();
    return run_ ? &run_->limit() : nullptr;
}

bool Session::timed() const { return limit() && limit()->limited(); }

quiz::ShownQuestion Session::question() const
{
    if (storeRun_)
        return storeRun_->shown();
    return run_ ? run_->shown() : quiz::ShownQuestion{};
}

bool Session::hasAnswerAt(int position) const
{
    if (storeRun_)
        return storeRun_->hasAnswerAt(position);
    return run_ && run_->hasAnswerAt(position);
}

QString Session::remainingText() const { return limit() ? limit()->remainingText() : QString(); }

int Session::secondsLeft() const { return limit() ? limit()->secondsLeft() : 0; }

std::optional<quiz::Ending> Session::answer(int position)
{
    if (storeRun_) {
        if (storeRun_->limit().expired())
            return quiz::Ending::TimeUp;
        return storeRun_->answer(position);
    }
    if (!run_)
        return std::nullopt; // no run on screen: nothing to answer
    if (run_->limit().expired())
        return quiz::Ending::TimeUp; // an answer after the time is not counted
    const qsizetype mistakes = run_->run().mistakes().size();
    const bool last = run_->answer(position);
    const bool correct = run_->run().mistakes().size() == mistakes;
    recordStep(
        [&] { store_->recordAnswer(admin_.testLogPath, started_.token, run_->run().chosenAnswers().last(), correct); });
    if (last)
        return quiz::Ending::Answered;
    return std::nullopt;
}

void Session::tick()
{
    if (!limit())
        return;
    quiz::TimeLimit &limit = *this->limit();
    Q_EMIT clockTicked(limit.remainingText());
    if (limit.minuteWarningDue())
        Q_EMIT minuteLeft(quiz::minuteWarningText());
    if (limit.expired())
        Q_EMIT timeUp();
}

quiz::Finished Session::finishRun(quiz::Ending ending)
{
    if (storeRun_)
        return finishStoreRun(ending);
    clock_->stop();
    const std::unique_ptr<quiz::TestRun> run = std::move(run_);
    quiz::Finished f;
    if (!run)
        return f;
    const quiz::CourseSettings course = store_->courseSettings().settings;
    f.ending = ending;
    f.at = platform::now();
    f.policy = course.grades;
    f.result = run->finish();
    f.storedGrade = f.result.grade;
    const int index = quiz::testIndex(f.result.testName);
    // The grade goes first; a log or file that fails does not hold the student in the test.
    if (index > 0) {
        try {
            const int grade = f.result.grade;
            f.storedGrade =
                store_
                    ->saveRun(
                        user_, index, [&](int stored) { return quiz::gradeToStore(course.grades, stored, grade); }, 0)
                    .grade;
        } catch (const platform::PlatformError &e) {
            f.record.gradeProblem = QStringLiteral("Оценка не записана в файл пользователей: %1.").arg(e.message());
        }
    }
    QStringList logProblems;
    // Each line the course refuses is kept whole, to be written later in the same order.
    const auto write = [&](quiz::KeptKind kind, const QByteArray &line) {
        const quiz::KeptLine kept{course_.root(), kind, admin_.testLogPath, line};
        try {
            writeLine(kept);
        } catch (const platform::PlatformError &e) {
            logProblems << e.message() + u'.';
            f.record.unwritten.append(kept);
        }
    };
    write(quiz::KeptKind::LogLine, quiz::testLogLine(user_, f.at, f.result.testName, f.result.grade));
    write(quiz::KeptKind::AnswersLine, quiz::answersLine(user_, f.at, f.result.testName, run->run().askedNumbers(),
                                                         run->run().chosenAnswers(), run->test().version));
    if (!logProblems.isEmpty()) {
        f.record.logProblem = logProblems.join(u' ');
        if (f.record.gradeProblem.isEmpty())
            f.record.logProblem += QStringLiteral(" Оценка сохранена.");
        f.record.logProblem += QStringLiteral(" Сообщите администратору, что журнал тестов недоступен.");
    }
    if (!started_.token.isEmpty() && !admin_.testLogPath.isEmpty()) {
        try {
            writeLine({course_.root(), quiz::KeptKind::RunEnded, admin_.testLogPath, started_.token});
        } catch (const platform::PlatformError &e) { // else the next sign-in would finish it once more
            f.record.unwritten.append({course_.root(), quiz::KeptKind::RunEnded, admin_.testLogPath, started_.token});
            std::fprintf(stderr, "larendo: %s\n", qPrintable(e.message()));
        }
    }
    started_ = {};
    f.review = run->review();
    if (index > 0) {
        // When the store refused the grade, the one the course keeps is worked out from the grade held here.
        grades_[size_t(index)] = static_cast<std::uint8_t>(
            f.record.gradeProblem.isEmpty() ? f.storedGrade
                                            : quiz::gradeToStore(f.policy, grades_[size_t(index)], f.result.grade));
    }
    return f;
}

quiz::Finished Session::finishStoreRun(quiz::Ending ending)
{
    clock_->stop();
    const std::unique_ptr<StoreRun> run = std::move(storeRun_);
    quiz::Finished f = run->finish(ending);
    if (const int index = quiz::testIndex(f.result.testName); index > 0 && f.record.gradeProblem.isEmpty())
        grades_[size_t(index)] = static_cast<std::uint8_t>(f.storedGrade);
    return f;
}

std::optional<quiz::Finished> Session::leaveRun()
{
    if (timed())
        return finishRun(quiz::Ending::Left);
    clock_->stop();
    if (run_ && !started_.token.isEmpty() && !admin_.testLogPath.isEmpty()) {
        // Counted when it began; dropped now, so that no sign-in finishes it.
        const quiz::KeptLine ended{course_.root(), quiz::KeptKind::RunEnded, admin_.testLogPath, started_.token};
        try {
            writeLine(ended);
        } catch (const platform::PlatformError &e) {
            std::fprintf(stderr, "larendo: %s\n", qPrintable(e.message()));
            try {
                quiz::keepLines(quiz::keptLinesFile(), {ended}); // written at the next start
            } catch (const platform::PlatformError &) {
            }
        }
    }
    started_ = {};
    run_.reset();
    storeRun_.reset();
    return std::nullopt;
}

QString Session::courseProblemFor(Role role)
{
    const StoreProblem problem = store_->writeProblem();
    if (problem.text.isEmpty() || role == Role::Administrator)
        return problem.text;
    if (problem.users)
        return QStringLiteral("Файл пользователей курса повреждён: войти нельзя. Сообщите преподавателю.");
    return QStringLiteral("Оценки на этом компьютере сохранить нельзя: папка курса недоступна для записи. Сообщите "
                          "преподавателю.");
}

bool Session::usersUnreadable() { return store_->writeProblem().users; }

QString Session::refusalText()
{
    return usersUnreadable() ? kWrongNameOrPassword + u' ' + courseProblemFor(Role::Student) : kWrongNameOrPassword;
}

QString Session::leavingRunText() const
{
    if (!running())
        return {};
    if (timed())
        return QStringLiteral("Идет тест с ограничением времени: он будет завершён, вопросы без ответа засчитаются как "
                              "неверные, оценка будет выставлена и записана.");
    return QStringLiteral("Идет тест: он будет прерван без оценки, ответы не будут учтены, а попытка будет засчитана.");
}

QString Session::switchUserQuestion() const
{
    QString text = QStringLiteral("Завершить работу пользователя \"%1\"?").arg(userName());
    if (running())
        text += u' ' + leavingRunText();
    // The administrator has no grades to save: the question says so only to a student.
    if (role_ != Role::Administrator)
        text += QStringLiteral(" Оценки будут сохранены.");
    return text;
}

QString Session::exitQuestion() const
{
    const QString text = QStringLiteral("Вы действительно хотите выйти из программы?");
    return running() ? text + u' ' + leavingRunText() : text;
}

// Runs begun and never ended (the program killed, the power gone, on this
// computer or another) end as the time would have ended them: the answers
// given count, the rest are wrong. A run whose grade the course cannot take
// stays unfinished for the next sign-in.
QString Session::finishCutShortRuns()
{
    if (admin_.testLogPath.isEmpty())
        return {};
    QList<quiz::StartedRun> runs;
    try {
        runs = store_->unfinishedRuns(admin_.testLogPath, user_);
    } catch (const platform::PlatformError &e) {
        std::fprintf(stderr, "larendo: %s\n", qPrintable(e.message()));
        return {};
    }
    const quiz::CourseSettings course = store_->courseSettings().settings;
    QStringList told;
    for (const quiz::StartedRun &run : runs) {
        const quiz::RunResult result = run.result();
        const int index = quiz::testIndex(run.testName);
        const QDateTime at = platform::now();
        try {
            const int stored =
                store_
                    ->saveRun(
                        user_, index, [&](int held) { return quiz::gradeToStore(course.grades, held, result.grade); },
                        0)
                    .grade;
            if (index <= kTestCount)
                grades_[size_t(index)] = static_cast<std::uint8_t>(stored);
        } catch (const platform::PlatformError &e) {
            told << QStringLiteral("Прерванный тест «Тестирование №%1» не удалось завершить: %2.")
                        .arg(index)
                        .arg(e.message());
            continue;
        }
        QStringList problems;
        QList<quiz::KeptLine> unwritten;
        const QList<quiz::KeptLine> lines{
            {course_.root(), quiz::KeptKind::LogLine, admin_.testLogPath,
             quiz::testLogLine(user_, at, run.testName, result.grade)},
            {course_.root(), quiz::KeptKind::AnswersLine, admin_.testLogPath,
             quiz::answersLine(user_, at, run.testName, run.asked, run.allChosen(), run.version)},
            {course_.root(), quiz::KeptKind::RunCutShort, admin_.testLogPath, run.token}};
        for (const quiz::KeptLine &line : lines) {
            try {
                writeLine(line);
            } catch (const platform::PlatformError &e) {
                problems << e.message() + u'.';
                unwritten.append(line);
            }
        }
        if (!unwritten.isEmpty()) {
            try {
                quiz::keepLines(quiz::keptLinesFile(), unwritten);
                problems << QStringLiteral("Строки сохранены на этом компьютере и будут дописаны при следующем запуске "
                                           "программы.");
            } catch (const platform::PlatformError &e) {
                problems << e.message() + u'.';
            }
        }
        told << QStringLiteral("Тест «Тестирование №%1», начатый %2 и прерванный, завершён: данные ответы учтены, "
                               "остальные вопросы засчитаны как неверные, правильных ответов %3 из %4, оценка %5.")
                    .arg(index)
                    .arg(run.begun.toString(QStringLiteral("dd.MM.yyyy в HH:mm")))
                    .arg(result.correct)
                    .arg(result.total)
                    .arg(result.grade);
        told += problems;
    }
    return told.join(u' ');
}

void Session::writeLine(const quiz::KeptLine &line)
{
    switch (line.kind) {
    case quiz::KeptKind::LogLine:
        return store_->appendLogLine(line.logPath, line.line);
    case quiz::KeptKind::AnswersLine:
        return store_->appendAnswersLine(line.logPath, line.line);
    case quiz::KeptKind::RunEnded:
    case quiz::KeptKind::RunCutShort:
        return store_->recordRunEnded(line.logPath, line.line, line.kind == quiz::KeptKind::RunCutShort);
    }
}

QString Session::saveFinishedGrade(const quiz::Finished &finished, const AskRetry &ask)
{
    const int index = quiz::testIndex(finished.result.testName);
    QList<quiz::KeptLine> lines = finished.record.unwritten;
    const auto writeLines = [&] { // after the grade: a retry writes every part still missing
        while (!lines.isEmpty()) {
            writeLine(lines.front());
            lines.removeFirst();
        }
    };
    if (!finished.record.gradeProblem.isEmpty() && index > 0) {
        QList<UnsavedGrade> pending{
            {index,
             finished.result.grade,
             finished.policy,
             {course_.root(), user_, finished.result.testName, grades_[size_t(index)], finished.at}}};
        if (saveGrades(pending, writeLines, ask).status == quiz::SaveOutcome::Lost)
            unsaved_.append(pending);
    }
    if (lines.isEmpty())
        return {}; // all written: nothing is missing
    try {
        quiz::keepLines(quiz::keptLinesFile(), lines);
    } catch (const platform::PlatformError &e) {
        return finished.record.logProblem
               + QStringLiteral(" Сохранить эти строки на этом компьютере тоже не удалось: %1.").arg(e.message());
    }
    return finished.record.logProblem
           + QStringLiteral(" Строки сохранены на этом компьютере и будут дописаны при следующем запуске программы.");
}

// Each grade is decided where it is written, under the store's lock: the
// grade this computer read at sign-in may have been changed meanwhile by the
// teacher or by a run on another computer.
quiz::SaveOutcome Session::saveGrades(QList<UnsavedGrade> &grades, const std::function<void()> &afterwards,
                                      const AskRetry &ask)
{
    QList<quiz::PendingGrade> kept;
    for (const UnsavedGrade &g : grades)
        kept.append(g.kept);
    const auto write = [&] {
        while (!grades.isEmpty()) {
            const UnsavedGrade &g = grades.front();
            const int stored =
                store_
                    ->saveRun(
                        user_, g.index, [&](int held) { return quiz::gradeToStore(g.policy, held, g.runGrade); }, 0)
                    .grade;
            grades_[size_t(g.index)] = static_cast<std::uint8_t>(stored);
            grades.removeFirst();
            kept.removeFirst(); // saveOrKeep reads the list when the student leaves: a written grade is not kept
        }
        if (afterwards)
            afterwards();
    };
    return quiz::saveOrKeep(write, kept, quiz::pendingGradesFile(), ask);
}

void Session::saveOnLeaving(const AskRetry &ask)
{
    if (role_ != Role::Student || unsaved_.isEmpty())
        return; // every other grade was written as its run ended, or kept on this computer
    if (saveGrades(unsaved_, {}, ask).status != quiz::SaveOutcome::Lost)
        unsaved_.clear();
}

QString Session::writeKeptGrades()
{
    if (!store_->recordsInCourseFolder())
        return {};      // grades kept here belong to a course folder, which this store does not write
    QByteArray logPath; // without the settings no log says what is newer
    try {
        logPath = store_->adminSettings().testLogPath;
    } catch (const platform::PlatformError &) {
    }
    const quiz::PendingReplay replay = quiz::replayPendingGrades(quiz::pendingGradesFile(), course_, logPath);
    // Still refused: they stay kept for a later start, and the student is not held up.
    if (!replay.problem.isEmpty())
        std::fprintf(stderr, "larendo: %s\n", qPrintable(replay.problem));
    // The lines of those runs follow their grades.
    const quiz::LinesReplay lines =
        quiz::replayKeptLines(quiz::keptLinesFile(), course_, [this](const quiz::KeptLine &l) { writeLine(l); });
    if (!lines.problem.isEmpty())
        std::fprintf(stderr, "larendo: %s\n", qPrintable(lines.problem));
    QString note = replay.note();
    if (lines.written > 0)
        note +=
            (note.isEmpty() ? QString() : QStringLiteral("\n"))
            + QStringLiteral("Дописаны строки журнала тестов, сохранённые на этом компьютере: %1.").arg(lines.written);
    return note;
}

} // namespace larendo::session
