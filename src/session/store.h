#pragma once
// Where a class's users, grades, runs and records are kept: what a session
// needs from storage, whatever keeps it. The course folder's files are one
// such store (FolderStore); each call reads or changes what is stored now,
// as another computer of the class may have changed it meanwhile. Failures
// raise platform::PlatformError with the Russian text the user is to see.
#include "classwatch.h"

#include "access/adminsettings.h"
#include "access/usermanagement.h"
#include "access/userregistry.h"
#include "admin/classlist.h"
#include "admin/gradesheet.h"
#include "quiz/answerlog.h"
#include "quiz/coursesettings.h"
#include "quiz/pendinggrades.h"
#include "quiz/test.h"
#include "quiz/testrun.h"
#include "quiz/testtakers.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace larendo::session {

// The tests a student takes; tests 11 and 12 have places in users.ini only.
inline constexpr int kTestCount = 10;

struct StoreProblem {
    QString text;       // empty: none
    bool users = false; // the users' record cannot be read: nobody can sign in
};

// How a save that failed is answered: tried again, or the grades kept on this computer.
using AskRetry = std::function<quiz::SaveChoice(const QString &question)>;

// A test run of the signed-in student, begun by the store that grades and
// records it: it hands out the questions, takes each answer, keeps the time
// and, as it finishes, records the result. A store that keeps the key where
// no student reads it (a class server) never hands the test out whole.
class StoreRun {
public:
    virtual ~StoreRun() = default;
    virtual quiz::ShownQuestion shown() const = 0;
    virtual bool hasAnswerAt(int position) const = 0;
    virtual quiz::TimeLimit &limit() = 0;
    // Answers the question on screen; how the run ended when this answer ended it.
    virtual std::optional<quiz::Ending> answer(int position) = 0;
    // Ends the run (unanswered questions wrong), graded by the course's
    // policy and recorded; the record holds what could not be written.
    virtual quiz::Finished finish(quiz::Ending ending) = 0;
    // Leaves the run unfinished: counted as it began, nothing graded or logged.
    virtual void drop() = 0;
};

struct RunBegun {
    std::unique_ptr<StoreRun> run;
    QString refusal; // why it cannot begin, in Russian
};

// What a store offers beyond what every store does, asked for by name by the
// views that offer it.
struct Capabilities {
    // The class as it is now, for the teacher (watchClass).
    bool liveClass = false;
    // A built test is installed as test<N>.ini of the course folder, replacing
    // the file there; else the store keeps its tests where no student reads them.
    bool testsInCourseFolder = true;
    // The test log is a file of the course folder, named by the settings,
    // which a path typed in the settings may be checked against.
    bool logInCourseFolder = true;
    // Saved settings hold on every computer of the class at once, not from
    // each program's next start.
    bool settingsAtOnce = false;
};

// Registration as the teacher decides it, where the store keeps the class in
// one place: closed, the students of the class list alone sign in.
class ClassRegistration {
public:
    virtual ~ClassRegistration() = default;
    virtual bool isOpen() = 0;
    virtual void setOpen(bool open) = 0;
    // Registers the list's students with their first passwords: what became of each row, in order.
    virtual QList<admin::ImportedStudent> importList(const QList<admin::ClassListRow> &rows) = 0;
};

class Store {
public:
    virtual ~Store() = default;

    // Users.
    virtual QList<QByteArray> registeredUsers() = 0; // in the order a class knows them
    virtual access::RegistrationResult registerUser(const QByteArray &name, const QByteArray &password) = 0;
    virtual access::RemovalResult removeUser(const QByteArray &name, const QByteArray &password) = 0;
    // A student's record when the typed password is theirs.
    virtual std::optional<access::UserRecord> signIn(const QByteArray &name, const QByteArray &typed) = 0;

    // Grades: 0 for a test never taken, except test 1, which registration
    // stores as 1 in a course folder (testTakers tells the two apart there).
    virtual access::GradeArray grades(const QByteArray &user) = 0;

    // What keeps the store from taking grades at all, in Russian for the
    // administrator (what and what to do); empty when nothing does.
    virtual StoreProblem writeProblem() = 0;

    // Settings.
    virtual access::AdminSettings adminSettings() = 0;
    virtual quiz::CourseSettingsRead courseSettings() = 0;

    // A built test file installed as test number (1 ... 12).
    virtual void installTest(const QString &builtFile, int number) = 0;

    // Begins a run of the test for the signed-in student, or says why it
    // cannot begin; logPath as the administrator settings hold it.
    virtual RunBegun beginRun(const QByteArray &user, const QByteArray &testName, const QByteArray &logPath,
                              const quiz::RandomSource &random, const quiz::SteadyClock &clock) = 0;
    // What a finished run could not record is written again, the grade first
    // (a failure asks to retry or to leave); what stays refused is kept on
    // this computer for a later start, the grade as held (the one this
    // computer holds for the test after the run). finished takes the grade
    // stored then. Gives the warning to show, naming the files; empty when all
    // was written.
    virtual QString saveAgain(quiz::Finished &finished, const QByteArray &user, int held, const AskRetry &ask)
    {
        (void)finished;
        (void)user;
        (void)held;
        (void)ask;
        return {}; // a store that records a run whole as it finishes, or raises
    }
    // On leaving: the grades of this session's runs that neither the store
    // nor this computer took yet, written or kept on this computer.
    virtual void saveOnLeaving(const QByteArray &user, const AskRetry &ask)
    {
        (void)user;
        (void)ask;
    }
    // After a sign-in: the user's runs cut short (the program killed, the
    // power gone) that the store finishes now, their grades into grades; the
    // note for the user, empty when none.
    virtual QString finishCutShortRuns(const QByteArray &user, const QByteArray &logPath, access::GradeArray &grades)
    {
        (void)user;
        (void)logPath;
        (void)grades;
        return {};
    }
    // At start: what this computer kept of earlier runs that the store could
    // not take, written now; the note for the student, empty when none.
    virtual QString writeKeptRecords() { return {}; }
    // What this computer keeps only because another program held the store's
    // file open (saveAgain kept it at once), written now if the file is free,
    // without waiting for it; true while some of it still waits.
    virtual bool writeWaitingRecords() { return false; }
    // Who took testName, where the stored grade cannot tell it (see grades);
    // none when nobody can tell.
    virtual std::optional<quiz::TestTakers> testTakers(const QByteArray &logPath, const QByteArray &testName)
    {
        (void)logPath;
        (void)testName;
        return std::nullopt;
    }

    // A store that knows the administrator checks the password itself: true
    // or false for the administrator's login, none for anyone else's or when
    // it leaves the check to the settings the session read at start-up.
    virtual std::optional<bool> signInAdministrator(const QByteArray &login, const QByteArray &typed)
    {
        (void)login;
        (void)typed;
        return std::nullopt;
    }
    // The signed-in person leaves.
    virtual void signOut() {}
    virtual Capabilities capabilities() const = 0;

    // The administrator's views, after the administrator signed in.
    virtual admin::GradeSheet gradeSheet(const QList<int> &tests, const QByteArray &logPath) = 0;
    virtual QStringList testLogLines(const QByteArray &logPath) = 0;
    // The runs of the test as it is now, or only of version (quiz/answerlog.h).
    virtual quiz::AnswersAnalysis answersAnalysis(const QByteArray &logPath,
                                                  const std::optional<QByteArray> &version = std::nullopt) = 0;
    virtual access::Management resetPassword(const QByteArray &user, const QByteArray &password,
                                             const QByteArray &adminLogin) = 0;
    virtual access::Management removeUserAsTeacher(const QByteArray &user, const QByteArray &adminLogin) = 0;
    virtual void writeAdminSettings(const access::AdminSettings &settings) = 0;
    // True when the settings changed.
    virtual bool writeCourseSettings(const quiz::CourseSettings &settings) = 0;
    // The class as it is now, live, for the teacher; none where the store cannot tell.
    virtual std::unique_ptr<ClassWatch> watchClass() { return nullptr; }
    // Registration closed and class lists, for the administrator; none where the store cannot.
    virtual ClassRegistration *registration() { return nullptr; }
};

} // namespace larendo::session
