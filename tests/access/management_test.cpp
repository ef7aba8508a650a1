/*
 * Tests per-user records. The cases cover run counts stored alongside grades, and the teacher
 * actions of password reset and removal, with their refusals and their behaviour under a lock held
 * elsewhere. Each case is checked by rereading users.ini and the user list.
 */
#include "access/cipher.h"
#include "access/userlist.h"
#include "access/usermanagement.h"
#include "access/userregistry.h"

#include "platform/codec.h"
#include "platform/filelock.h"
#include "support/tempdir.h"

#include <QScopeGuard>

using namespace larendo::access;

// A stored grade as sign-in reads it (raises for one that is no number).
static int gradeIn(const larendo::platform::Course &course, const QByteArray &name, int n)
{
    // gradeTexts is indexed by test number.
    return gradeOf(readUserRecord(course, name).gradeTexts[size_t(n)]);
}

class Runs : public InTempDir {};

TEST_F(Runs, EachRunIsCountedInTheSameReplacementAsItsGrade)
{
    registerUser(course(), ansi("Иванов"), "pw");
    EXPECT_EQ(readRunCount(course(), ansi("Иванов"), 2), 0) << "a user registered before counts no runs";
    // best keeps the higher of the stored and fresh grades, while last always takes the fresh one.
    // Each is a factory for the function saveRun calls with the stored grade.
    const auto best = [](int fresh) { return [fresh](int stored) { return std::max(stored, fresh); }; };
    const auto last = [](int fresh) { return [fresh](int) { return fresh; }; };
    struct Step {
        std::function<int(int)> grade;
        int stored, runs;
    };
    // Trace of the steps: last(5) stores 5 with 1 run; best(2) keeps max(5,2)=5 with 2 runs;
    // last(2) stores 2 with 3 runs; best(4) gives max(2,4)=4 with 4 runs. The run count grows by
    // one each time, whichever rule picks the grade.
    const Step steps[] = {{last(5), 5, 1}, {best(2), 5, 2}, {last(2), 2, 3}, {best(4), 4, 4}};
    for (const Step &s : steps) {
        const StoredRun r = saveRun(course(), ansi("Иванов"), 2, s.grade);
        EXPECT_EQ(r.grade, s.stored);
        EXPECT_EQ(r.runs, s.runs);
        EXPECT_EQ(gradeIn(course(), ansi("Иванов"), 2), s.stored);
        EXPECT_EQ(readRunCount(course(), ansi("Иванов"), 2), s.runs);
    }
    const QByteArray raw = readFile(QStringLiteral("users.ini"));
    // The count is kept under the key "runs2" in the user's section, and its value is encoded, so
    // a plain "runs2=4" never appears.
    EXPECT_TRUE(raw.contains("runs2=")) << "the key beside the grades";
    EXPECT_FALSE(raw.contains("runs2=4")) << "its value encoded";
    // Runs are counted per test, so test 1, never saved, still reads 0.
    EXPECT_EQ(readRunCount(course(), ansi("Иванов"), 1), 0);
}

class Managing : public InTempDir {};

TEST_F(Managing, ANewPasswordKeepsTheGradesAndTheRuns)
{
    registerUser(course(), ansi("Иванов"), "old");
    saveRun(course(), ansi("Иванов"), 1, [](int) { return 4; });
    // The reset replaces only the password: the grade of test 1 and its run count survive.
    EXPECT_EQ(resetPassword(course(), ansi("Иванов"), "new", "admin"), Management::Done);
    const UserRecord r = readUserRecord(course(), ansi("Иванов"));
    EXPECT_EQ(r.password, QByteArray("new"));
    EXPECT_EQ(gradeOf(r.gradeTexts[1]), 4);
    EXPECT_EQ(readRunCount(course(), ansi("Иванов"), 1), 1);
}

TEST_F(Managing, RemovalTakesTheLineAndTheSectionWithoutThePassword)
{
    registerUser(course(), ansi("Иванов"), "pw");
    registerUser(course(), ansi("Петров"), "pw");
    // Removal matches the name regardless of letter case, and takes both the list line and the
    // section, leaving the other user intact.
    EXPECT_EQ(removeUserAsTeacher(course(), ansi("иванов"), "admin"), Management::Done);
    EXPECT_EQ(loadUserList(course()), QList<QByteArray>{ansi("Петров")});
    // A removed user's record has no password at all.
    EXPECT_FALSE(readUserRecord(course(), ansi("Иванов")).password);
    EXPECT_EQ(readUserRecord(course(), ansi("Петров")).password, QByteArray("pw"));
}

TEST_F(Managing, RefusedForTheAdministratorAndForSomeoneNotThere)
{
    registerUser(course(), "Admin", "pw"); // left by an older version, which let the login register
    const QByteArray before = readFile(QStringLiteral("users.ini"));
    // The administrator's name is refused even when written in another letter case.
    EXPECT_EQ(resetPassword(course(), "Admin", "x", "admin"), Management::AdminLogin);
    EXPECT_EQ(removeUserAsTeacher(course(), "ADMIN", "admin"), Management::AdminLogin);
    EXPECT_EQ(resetPassword(course(), ansi("Нет"), "x", "admin"), Management::NotRegistered);
    EXPECT_EQ(removeUserAsTeacher(course(), ansi("Нет"), "admin"), Management::NotRegistered);
    // An empty password is refused before the name is looked at: "Admin" gets EmptyPassword here,
    // not AdminLogin.
    EXPECT_EQ(resetPassword(course(), "Admin", "", ""), Management::EmptyPassword);
    // No refusal changes users.ini or leaves a lock file behind.
    EXPECT_EQ(readFile(QStringLiteral("users.ini")), before);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("users.ini.lock"))));
}

TEST_F(Managing, ActionsWaitForTheLockAndChangeNothingWhenItIsNeverFreed)
{
    registerUser(course(), ansi("Иванов"), "pw");
    const QByteArray before = readFile(QStringLiteral("users.ini"));
    const QByteArray listBefore = readFile(QStringLiteral("users"));
    // Another computer holds the lock and keeps it fresh: give up quickly here.
    const larendo::platform::LockTimings saved = larendo::platform::lockTimings();
    larendo::platform::LockTimings quick = saved;
    // The scope guard puts the saved timings back when the test ends, so later tests get the
    // normal wait.
    quick.giveUpAfter = std::chrono::milliseconds(150);
    larendo::platform::setLockTimings(quick);
    const auto restore = qScopeGuard([&] { larendo::platform::setLockTimings(saved); });
    // A lock file whose holder line names another host. Each action then gives up with a non-empty
    // message, and neither the registry nor the list changes.
    writeFile(QStringLiteral("users.ini.lock"), "other-host 1 2 boot\n");
    EXPECT_FALSE(messageOf([&] { resetPassword(course(), ansi("Иванов"), "new", "admin"); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { removeUserAsTeacher(course(), ansi("Иванов"), "admin"); }).isEmpty());
    EXPECT_FALSE(messageOf([&] { saveRun(course(), ansi("Иванов"), 1, [](int) { return 5; }); }).isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("users.ini")), before);
    EXPECT_EQ(readFile(QStringLiteral("users")), listBefore);
}
