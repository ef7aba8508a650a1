/*
 * Holds one user's state between the window and a Store: the name in the course's ANSI encoding,
 * the role, the grades held for each test, and the run on screen. Sign-in tries the store's own
 * administrator check, then the administrator login from the settings, then the student record,
 * and finishes cut-short runs before a signed-in student or the settings' administrator goes on. A
 * run goes beginRun, answer with the one-second clock ticking, finishRun, then saveFinishedGrade;
 * leaveRun and signOut end it early. A second timer retries grades kept for a users.ini held open,
 * every three seconds, until the store reports nothing waiting.
 */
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

namespace {

// How often what waits on this computer for a file another program holds
// open is tried again: each try takes the lock for a moment.
constexpr int kWaitingRetryMs = 3000;

} // namespace

// Both timers belong to this object; clock_ runs only while a timed run is on screen.
Session::Session(platform::Course course, std::unique_ptr<Store> store, QObject *parent)
    : QObject(parent), course_(std::move(course)), store_(std::move(store)), clock_(new QTimer(this)),
      waiting_(new QTimer(this))
{
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &Session::tick);
    waiting_->setInterval(kWaitingRetryMs);
    connect(waiting_, &QTimer::timeout, this, [this] {
        // The retry timer stops itself when nothing is left waiting or the store raised an error.
        if (!writeWaiting())
            waiting_->stop();
    });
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
    // adminRead_ marks admin_ as filled; registerUser and signIn compare names with its login only
    // after this.
    adminRead_ = true;
}

QStringList Session::userNames() { return platform::fromAnsiLines(store_->registeredUsers()); }

QString Session::userName() const { return platform::fromAnsi(user_); }

Answer Session::registerUser(const QString &name, const QString &password)
{
    // Before the settings are read, the administrator's name is empty and the check cannot refuse
    // it.
    const QString adminLogin = adminRead_ ? platform::fromAnsi(admin_.login) : QString();
    // A refusal says why: which character, too long, the administrator's name.
    if (const access::NewUserCheck check = access::checkNewUser(name, password, adminLogin); !check.ok())
        return {false, access::refusalText(check), {}};
    const QByteArray user = platform::toAnsi(name);
    const access::RegistrationResult result = store_->registerUser(user, platform::toAnsi(password));
    if (result.status == access::Registration::AlreadyRegistered)
        return {false, access::refusalText({access::Refusal::AlreadyRegistered}), {}};
    // The user just registered becomes the current one.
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
    // An empty optional means the store leaves the administrator to the checks below; a value
    // decides the sign-in either way.
    if (const std::optional<bool> admin = store_->signInAdministrator(user_, typed)) {
        if (!*admin)
            return SignInResult::WrongAdminPassword;
        readAdminSettings(); // the store tells them only to the administrator
        role_ = Role::Administrator;
        return SignInResult::Administrator;
    }
    // The settings' administrator also has cut-short runs finished into grades_.
    if (adminRead_ && user_ == admin_.login) {
        if (typed != admin_.password)
            return SignInResult::WrongAdminPassword;
        role_ = Role::Administrator;
        signInNote_ = store_->finishCutShortRuns(user_, admin_.testLogPath, grades_);
        return SignInResult::Administrator;
    }
    const std::optional<access::UserRecord> record = store_->signIn(user_, typed);
    if (!record)
        return SignInResult::Refused;
    // A grade text that is not a number makes gradeOf raise, and the sign-in stops before role_ or
    // grades_ change.
    access::GradeArray grades{};
    try {
        for (int n = 1; n <= kTestCount; ++n)
            grades[size_t(n)] = access::gradeOf(record->gradeTexts[size_t(n)]);
    } catch (const platform::PlatformError &e) {
        raiseUnreadableGrades(e, user_);
    }
    grades_ = grades;
    role_ = Role::Student; // only now: a sign-in stopped by an error saves nothing on leaving
    signInNote_ = store_->finishCutShortRuns(user_, admin_.testLogPath, grades_);
    return SignInResult::Student;
}

void Session::signOut()
{
    // A timed run is finished and graded before the store forgets its unsaved grades.
    leaveRun();
    if (role_ != Role::Nobody)
        store_->signOut();
    role_ = Role::Nobody;
    user_.clear();
    grades_ = {};
    signInNote_.clear();
}

QList<QByteArray> Session::lockedItems() const
{
    QList<QByteArray> items;
    // Only a student has items kept locked by grades.
    if (role_ != Role::Student)
        return items;
    for (int n = 1; n <= kTestCount; ++n) {
        // Each test graded below the pass mark adds the items it would unlock.
        if (grades_[size_t(n)] < quiz::kPassMark)
            items += quiz::unlockedBy(access::testKey(n));
    }
    return items;
}

QList<QByteArray> Session::openedItems() const
{
    // Each test graded at or above the pass mark adds the items it unlocks.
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
    // A student's grades are the ones held here; anyone else's are read from the store.
    if (role_ == Role::Student) {
        grades = grades_;
    } else {
        try {
            grades = store_->grades(user);
        } catch (const platform::PlatformError &e) {
            raiseUnreadableGrades(e, user);
        }
    }
    // Only test 1's 1 may mean never taken: the store tells who took it.
    const std::optional<quiz::TestTakers> takers =
        grades[1] == 1 ? store_->testTakers(admin_.testLogPath, access::testKey(1)) : std::nullopt;
    QStringList texts;
    for (int k = 1; k <= 12; ++k)
        texts << quiz::gradeText(k, grades[size_t(k)], user, takers);
    return texts;
}

QString Session::beginRun(const QByteArray &testName, const quiz::RandomSource &random, const quiz::SteadyClock &clock)
{
    RunBegun begun = store_->beginRun(user_, testName, admin_.testLogPath, random, clock);
    // The store's refusal text is returned and no run is kept.
    if (!begun.run)
        return begun.refusal;
    run_ = std::move(begun.run);
    // The clock runs only for a timed run; an untimed one has no ticks.
    if (timed())
        clock_->start();
    return {};
}

quiz::TimeLimit *Session::limit() const { return run_ ? &run_->limit() : nullptr; }

bool Session::timed() const { return limit() && limit()->limited(); }

quiz::ShownQuestion Session::question() const { return run_ ? run_->shown() : quiz::ShownQuestion{}; }

bool Session::hasAnswerAt(int position) const { return run_ && run_->hasAnswerAt(position); }

QString Session::remainingText() const { return limit() ? limit()->remainingText() : QString(); }

int Session::secondsLeft() const { return limit() ? limit()->secondsLeft() : 0; }

std::optional<quiz::Ending> Session::answer(int position)
{
    if (!run_)
        return std::nullopt; // no run on screen: nothing to answer
    if (run_->limit().expired())
        return quiz::Ending::TimeUp; // an answer after the time is not counted
    return run_->answer(position);
}

// timeUp is emitted on every tick after the limit expires, until finishRun stops the clock.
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
    clock_->stop();
    // run_ is emptied first, so the run is gone from the session however finishing goes, and a
    // second call returns an empty Finished.
    const std::unique_ptr<StoreRun> run = std::move(run_);
    if (!run)
        return {};
    quiz::Finished f = run->finish(ending);
    if (const int index = quiz::testIndex(f.result.testName); index > 0) {
        // When the store refused the grade, the one it keeps is worked out from the grade held here.
        grades_[size_t(index)] = static_cast<std::uint8_t>(
            f.record.gradeProblem.isEmpty() ? f.storedGrade
                                            : quiz::gradeToStore(f.policy, grades_[size_t(index)], f.result.grade));
    }
    return f;
}

// A timed run is finished with Left and so graded; an untimed one is dropped with no grade and no
// Finished.
std::optional<quiz::Finished> Session::leaveRun()
{
    if (timed())
        return finishRun(quiz::Ending::Left);
    clock_->stop();
    if (const std::unique_ptr<StoreRun> run = std::move(run_))
        run->drop();
    return std::nullopt;
}

QString Session::courseProblemFor(Role role)
{
    const StoreProblem problem = store_->writeProblem();
    // The administrator gets the full text with paths and reasons; a student gets a short text
    // naming who can help.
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
    // When the users file is broken, the usual wrong-name text is followed by why no one can sign
    // in.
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

QString Session::leaveRunQuestion() const
{
    return running() ? QStringLiteral("Покинуть тест?") + u' ' + leavingRunText() : QString();
}

QString Session::exitQuestion() const
{
    const QString text = QStringLiteral("Вы действительно хотите выйти из программы?");
    return running() ? text + u' ' + leavingRunText() : text;
}

QString Session::saveFinishedGrade(const quiz::Finished &finished, const AskRetry &ask)
{
    // The caller's Finished stays unchanged; the copy learns whether the store took the grade this
    // time.
    quiz::Finished saved = finished;
    const int index = quiz::testIndex(finished.result.testName);
    // Without a test index the held grade passed is 0.
    const QString warning = store_->saveAgain(saved, user_, index > 0 ? grades_[size_t(index)] : 0, ask);
    // grades_ changes only when the grade was refused before and has now been written.
    if (index > 0 && !finished.record.gradeProblem.isEmpty() && saved.record.gradeProblem.isEmpty())
        grades_[size_t(index)] = static_cast<std::uint8_t>(saved.storedGrade);
    // A grade kept here while another program holds the file open is written
    // in the background once it lets go, whoever is signed in by then.
    if (finished.record.gradeHeldOpen && !waiting_->isActive() && writeWaiting())
        waiting_->start();
    return warning;
}

bool Session::writeWaiting()
{
    try {
        return store_->writeWaitingRecords();
    } catch (const platform::PlatformError &e) { // the next start writes them then
        std::fprintf(stderr, "larendo: %s\n", qPrintable(e.message()));
        return false;
    }
}

void Session::saveOnLeaving(const AskRetry &ask)
{
    // Only a student has grades to save on leaving.
    if (role_ == Role::Student)
        store_->saveOnLeaving(user_, ask);
}

QString Session::writeKeptGrades() { return store_->writeKeptRecords(); }

} // namespace larendo::session
