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
        return SignInResult::Administrator;
    }
    const std::optional<access::UserRecord> record = store_->signIn(user_, typed);
    if (!record)
        return SignInResult::Refused;
    access::GradeArray grades{};
    for (int n = 1; n <= kTestCount; ++n)
        grades[size_t(n)] = access::gradeOf(record->gradeTexts[size_t(n)]);
    grades_ = grades;
    role_ = Role::Student; // only now: a sign-in stopped by an error saves nothing on leaving
    return SignInResult::Student;
}

void Session::signOut()
{
    clock_->stop();
    run_.reset();
    storeRun_.reset();
    if (role_ != Role::Nobody)
        store_->signOut();
    role_ = Role::Nobody;
    user_.clear();
    grades_ = {};
    unsaved_.clear();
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
    if (role_ == Role::Student)
        grades = grades_;
    else
        grades = store_->grades(user);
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
    if (const int index = quiz::testIndex(testName); index > 0) {
        if (QString refusal = quiz::runsRefusal(course, store_->runCount(user_, index)); !refusal.isEmpty())
            return refusal;
    }
    run_ = std::make_unique<quiz::TestRun>(std::move(*read.test), random, clock);
    if (timed())
        clock_->start();
    return {};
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
    if (run_->answer(position))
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
            f.storedGrade = store_
                                ->saveRun(user_, index,
                                          [&](int stored) { return quiz::gradeToStore(course.grades, stored, grade); })
                                .grade;
        } catch (const platform::PlatformError &e) {
            f.record.gradeProblem = QStringLiteral("Оценка не записана в файл пользователей: %1.").arg(e.message());
        }
    }
    QStringList logProblems;
    try {
        store_->appendLogLine(admin_.testLogPath, quiz::testLogLine(user_, f.at, f.result.testName, f.result.grade));
    } catch (const platform::PlatformError &e) {
        logProblems << e.message() + u'.';
    }
    try {
        store_->appendAnswersLine(
            admin_.testLogPath,
            quiz::answersLine(user_, f.at, f.result.testName, run->run().askedNumbers(), run->run().chosenAnswers()));
    } catch (const platform::PlatformError &e) {
        logProblems << e.message() + u'.';
    }
    if (!logProblems.isEmpty()) {
        f.record.logProblem = logProblems.join(u' ');
        if (f.record.gradeProblem.isEmpty())
            f.record.logProblem += QStringLiteral(" Оценка сохранена.");
        f.record.logProblem += QStringLiteral(" Сообщите администратору, что журнал тестов недоступен.");
    }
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
    run_.reset();
    storeRun_.reset();
    return std::nullopt;
}

void Session::saveFinishedGrade(const quiz::Finished &finished, const AskRetry &ask)
{
    const int index = quiz::testIndex(finished.result.testName);
    if (finished.record.gradeProblem.isEmpty() || index <= 0)
        return;
    const int grade = grades_[size_t(index)];
    const quiz::PendingGrade pending{course_.root(), user_, finished.result.testName, grade, finished.at};
    const quiz::SaveOutcome outcome =
        quiz::saveOrKeep([&] { store_->saveGrade(user_, index, grade); }, {pending}, quiz::pendingGradesFile(), ask);
    if (outcome.status == quiz::SaveOutcome::Lost)
        unsaved_.append(pending);
}

void Session::saveOnLeaving(const AskRetry &ask)
{
    if (role_ != Role::Student)
        return;
    const quiz::SaveOutcome outcome =
        quiz::saveOrKeep([this] { store_->saveGrades(user_, grades_); }, unsaved_, quiz::pendingGradesFile(), ask);
    if (outcome.status != quiz::SaveOutcome::Lost)
        unsaved_.clear();
}

QString Session::writeKeptGrades()
{
    if (!store_->recordsInCourseFolder())
        return {}; // grades kept here belong to a course folder, which this store does not write
    QByteArray logPath; // without the settings no log says what is newer
    try {
        logPath = store_->adminSettings().testLogPath;
    } catch (const platform::PlatformError &) {
    }
    const quiz::PendingReplay replay = quiz::replayPendingGrades(quiz::pendingGradesFile(), course_, logPath);
    // Still refused: they stay kept for a later start, and the student is not held up.
    if (!replay.problem.isEmpty())
        std::fprintf(stderr, "larendo: %s\n", qPrintable(replay.problem));
    return replay.note();
}

} // namespace larendo::session
