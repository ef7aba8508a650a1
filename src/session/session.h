#pragma once
// What a signed-in person is doing, without a widget: who is signed in and
// in which role, the twelve grades and what they unlock, the run in progress
// with its clock, and saving, with the keep-on-this-computer fallback. The
// views call it and show what it returns; every rule of signing in, passing
// and saving lives here or in the rooms it calls.
#include "store.h"

#include "access/adminsettings.h"
#include "access/userregistry.h"
#include "platform/course.h"
#include "quiz/gating.h"
#include "quiz/pendinggrades.h"
#include "quiz/testrun.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

namespace larendo::session {

enum class Role { Nobody, Student, Administrator };

// What a handler of the sign-in view is to show.
struct Answer {
    bool ok = false;
    QString message;   // the box's text; empty: nothing to say
    QStringList names; // the registered users after the change, when it changed them
};

enum class SignInResult {
    Student,
    Administrator,
    Refused,            // wrong name or password: kWrongNameOrPassword
    WrongAdminPassword, // answered by nothing at all, as the course always did
};

inline const QString kWrongNameOrPassword = QStringLiteral("Проверьте правильность имени и пароля!");

class Session : public QObject {
    Q_OBJECT
public:
    Session(platform::Course course, std::unique_ptr<Store> store, QObject *parent = nullptr);
    ~Session() override;

    const platform::Course &course() const { return course_; }
    Store &store() { return *store_; }

    // The administrator settings, read once at start-up: they hold until the
    // next start. Raises the store's error; until read, nobody signs in as
    // administrator.
    void readAdminSettings();
    const access::AdminSettings &adminSettings() const { return admin_; }
    const QByteArray &testLogPath() const { return admin_.testLogPath; }

    // The sign-in view.
    QStringList userNames();
    Answer registerUser(const QString &name, const QString &password);
    Answer removeUser(const QString &name, const QString &password);
    SignInResult signIn(const QString &name, const QString &password);
    // Forgets the signed-in person and the run; the settings stay.
    void signOut();

    Role role() const { return role_; }
    bool signedIn() const { return role_ != Role::Nobody; }
    const QByteArray &user() const { return user_; }
    QString userName() const;
    const access::GradeArray &grades() const { return grades_; }
    // The menu keys of what the grades below the pass mark keep closed.
    QList<QByteArray> lockedItems() const;
    // The menu keys of what the passed tests open.
    QList<QByteArray> openedItems() const;
    // The texts of the progress view's twelve rows for user (the signed-in
    // student's own grades, or any user's for the administrator).
    QStringList gradeTexts(const QByteArray &user);

    // The run. beginRun gives the reason it cannot begin, in Russian, or empty.
    QString beginRun(const QByteArray &testName, const quiz::RandomSource &random = quiz::systemRandom(),
                     const quiz::SteadyClock &clock = quiz::systemSteadyClock());
    bool running() const { return run_ != nullptr; }
    bool timed() const;
    quiz::ShownQuestion question() const;
    bool hasAnswerAt(int position) const;
    QString remainingText() const;
    int secondsLeft() const;
    // Answers the question on screen; how the run ended when this answer ended it.
    std::optional<quiz::Ending> answer(int position);
    // Ends the run and records it: the grade by the course's policy with the run
    // count, the log line and the answers line. What could not be written is in
    // the result's record; saveFinishedGrade then retries or keeps the grade.
    quiz::Finished finishRun(quiz::Ending ending);
    // Leaves the run for another view: a run with a time limit is finished
    // (starting again would give the time anew) and its result given; one
    // without is dropped: counted when it began, nothing graded, logged or saved.
    std::optional<quiz::Finished> leaveRun();
    // What keeps the course from taking grades, for the one who signs in: in
    // full for the administrator, in one sentence for a student; empty when nothing.
    QString courseProblemFor(Role role);
    // Whether no sign-in can succeed, the users' record not being readable.
    bool usersUnreadable();
    // What a refused sign-in is told: the course's text, and why no name can
    // be right when the users' record is not readable.
    QString refusalText();
    // What leaving the run now does, in one sentence for a question; empty without a run.
    QString leavingRunText() const;
    // The questions before the next user takes the computer, and before the
    // program closes: each says what becomes of the run in progress.
    QString switchUserQuestion() const;
    QString exitQuestion() const;
    // Before another view takes the place of the run: the same words; empty without a run.
    QString leaveRunQuestion() const;
    // What the last sign-in did besides: runs cut short that it finished. Empty when nothing.
    const QString &signInNote() const { return signInNote_; }
    // After finishRun: what the course refused is written again, the grade
    // first (a failure asks to retry or to leave, and a retry writes every
    // part), and what stays refused is kept on this computer for the next
    // start. Gives the warning to show, naming the files; empty when all was written.
    // A grade the course refused only because another program holds its file
    // open is kept on this computer at once, without a question, and written
    // in the background as soon as the file is free.
    QString saveFinishedGrade(const quiz::Finished &finished, const AskRetry &ask);

    // On leaving (sign-out or closing), after leaveRun: the grades of this
    // session's runs that neither the course nor this computer took yet are
    // written, each decided by the course's policy against the grade stored
    // then, and nothing else: what another computer or the teacher changed
    // meanwhile stays. A failed save is retried or left, the grades then kept on this computer.
    void saveOnLeaving(const AskRetry &ask);

    // At start: writes the grades this account kept from earlier runs that the
    // course could not take. Gives the note for the student, or empty.
    QString writeKeptGrades();

Q_SIGNALS:
    // Each second of a timed run: the time left.
    void clockTicked(const QString &remaining);
    // Once, at one minute left.
    void minuteLeft(const QString &warning);
    // The time is over: the run is to be finished with Ending::TimeUp.
    void timeUp();

private:
    void tick();
    quiz::TimeLimit *limit() const;
    // Store::writeWaitingRecords: true while some still waits.
    bool writeWaiting();

    platform::Course course_;
    std::unique_ptr<Store> store_;
    access::AdminSettings admin_;
    bool adminRead_ = false;
    Role role_ = Role::Nobody;
    QByteArray user_;
    access::GradeArray grades_{};
    std::unique_ptr<StoreRun> run_;
    QString signInNote_;
    QTimer *clock_ = nullptr;
    QTimer *waiting_ = nullptr; // tries again what waits for a file another program holds open
};

} // namespace larendo::session
