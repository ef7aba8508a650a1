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
#include "quiz/startedruns.h"
#include "quiz/test.h"
#include "quiz/testrun.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace larendo::session {

struct StoreProblem {
    QString text;       // empty: none
    bool users = false; // the users' record cannot be read: nobody can sign in
};

// A run the store grades itself, so that the key never leaves it: it hands
// out the questions, takes each answer, keeps the time and records the result.
class StoreRun {
public:
    virtual ~StoreRun() = default;
    virtual quiz::ShownQuestion shown() const = 0;
    virtual bool hasAnswerAt(int position) const = 0;
    virtual quiz::TimeLimit &limit() = 0;
    // Answers the question on screen; how the run ended when this answer ended it.
    virtual std::optional<quiz::Ending> answer(int position) = 0;
    // Ends the run (unanswered questions wrong), graded and recorded; the
    // record holds what could not be written.
    virtual quiz::Finished finish(quiz::Ending ending) = 0;
};

struct RunBegun {
    std::unique_ptr<StoreRun> run;
    QString refusal; // why it cannot begin, in Russian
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

    // Grades and run counts.
    virtual access::GradeArray grades(const QByteArray &user) = 0;
    // addedRuns more runs of test index (0: the run was counted as it began),
    // and the grade that grade(stored) gives, in one change.
    virtual access::StoredRun saveRun(const QByteArray &user, int index, const std::function<int(int stored)> &grade,
                                      int addedRuns) = 0;
    // One more run of test index as it begins, unless the allowed runs (0: any) are used up.
    virtual access::CountedRun countRun(const QByteArray &user, int index, int allowed) = 0;

    // The steps of each run as they happen (quiz/startedruns.h), so that a run
    // cut short is finished at the student's next sign-in, on any computer.
    virtual void recordRunBegun(const QByteArray &logPath, const quiz::StartedRun &run) = 0;
    virtual void recordAnswer(const QByteArray &logPath, const QByteArray &token, int chosen, bool correct) = 0;
    // cutShort: finished at a sign-in after it was cut short.
    virtual void recordRunEnded(const QByteArray &logPath, const QByteArray &token, bool cutShort) = 0;
    virtual QList<quiz::StartedRun> unfinishedRuns(const QByteArray &logPath, const QByteArray &user) = 0;

    // The records of finished runs; logPath as the administrator settings hold it.
    virtual void appendLogLine(const QByteArray &logPath, const QByteArray &line) = 0;
    virtual void appendAnswersLine(const QByteArray &logPath, const QByteArray &line) = 0;

    // What keeps the store from taking grades at all, in Russian for the
    // administrator (what and what to do); empty when nothing does.
    virtual StoreProblem writeProblem() = 0;

    // Settings.
    virtual access::AdminSettings adminSettings() = 0;
    virtual quiz::CourseSettingsRead courseSettings() = 0;

    // Tests: read whole for a run (the key stays in the store's memory and the
    // run's), and installed from a built test file as test number (1 ... 12).
    virtual quiz::TestRead readTest(const QByteArray &testName) = 0;
    virtual void installTest(const QString &builtFile, int number) = 0;

    // A store that grades runs itself begins one there for the signed-in
    // student. Neither a run nor a refusal: the store hands the test out
    // whole (readTest) and the session grades it.
    virtual RunBegun beginRun(const QByteArray &user, const QByteArray &testName)
    {
        (void)user;
        (void)testName;
        return {};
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
    // Whether the records (grades, the test log) are files of the course
    // folder, which a path may be checked against and kept grades go into.
    virtual bool recordsInCourseFolder() const { return true; }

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
