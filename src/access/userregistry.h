#pragma once
// The user registry users.ini: one section per user name, with the keys
// password and test1 ... test12, every value encoded by the store; and the
// list file "users" beside it. The course folder may be shared by several
// computers: every change is read, change, write under a lock beside the file,
// and applies its one change to what is on disk. A name is registered when
// users.ini holds its section with a password, whatever the list says: the
// list only keeps the order of names.
#include "platform/course.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace larendo::access {

using GradeArray = std::array<std::uint8_t, 13>; // [1] ... [12]

// Why a name and password typed for registration are refused.
enum class Refusal {
    None,
    EmptyName,
    BlankAtEdge,          // a blank before or after the name
    ForbiddenCharacter,   // "[", "]" or "|" in the name (a section header or the test log would change)
    ControlCharacter,     // in the name or the password: it could not stay on one line
    UnencodableCharacter, // in the name or the password: Windows-1251 cannot hold it
    TooLong,              // more than kMaxUserNameLength characters
    AdministratorName,    // the administrator's login in any letter case: such a student could never sign in
    EmptyPassword,        // anyone at the next computer could sign in as that student
    AlreadyRegistered,
    // Said only by the class server:
    RegistrationClosed, // the teacher registers the class from its list
    MixedScripts,       // Cyrillic and Latin letters in one name: lookalikes would pass for another's name
    PasswordTooLong,
};

inline constexpr int kMaxUserNameLength = 64;
// The longest password the class server takes (its schema's max_password_length()).
inline constexpr int kMaxServerPasswordLength = 256;

struct NewUserCheck {
    NewUserCheck() = default;
    NewUserCheck(Refusal r, QString c = {}, bool password = false)
        : refusal(r), character(std::move(c)), inPassword(password)
    {
    }
    Refusal refusal = Refusal::None;
    QString character;       // the character at fault, for the character refusals
    bool inPassword = false; // the character is in the password, not the name
    bool ok() const { return refusal == Refusal::None; }
};

// Tests a name and password typed for registration.
NewUserCheck checkNewUser(const QString &name, const QString &password, const QString &adminLogin = {});

// The Russian text that tells the student why, naming the character at fault.
QString refusalText(const NewUserCheck &check);

enum class Registration {
    Registered,
    AlreadyRegistered, // a section with a password, in any letter case, whatever the list says
};

struct RegistrationResult {
    Registration status = Registration::Registered;
    QList<QByteArray> list; // the registered users after the change, as the chooser shows them (empty when refused)
};

// Writes the section (password as given, test1 "1", test2 ... test12 "0"),
// then the list: the name's line when it has none (a line left by a removal
// cut short is used again), and the line of every registered name the list
// lacks. A section without a password is replaced. The name must have passed
// checkNewUser.
RegistrationResult registerUser(const platform::Course &course, const QByteArray &name, const QByteArray &password);

enum class Removal {
    Removed,
    WrongPassword, // also for a name without a stored password
};

struct RemovalResult {
    Removal status = Removal::Removed;
    QList<QByteArray> list; // the list on disk after the change: the registered users (empty when refused)
};

// When the password matches the stored one exactly: erases the section, then
// writes the list without the name's lines and without lines naming nobody,
// with every registered name it lacks added back.
RemovalResult removeUser(const platform::Course &course, const QByteArray &name, const QByteArray &password);

// The key of test n (1 ... 12) in a user's section, "test" + n; it is also
// the name of the test and of its menu item.
QByteArray testKey(int n);

// A user's record as one read of users.ini shows it: the password (nothing
// when missing) and the decoded texts of test1 ... test12 (the store's
// default when missing), index 1 to 12.
struct UserRecord {
    std::optional<QByteArray> password;
    std::array<QByteArray, 13> gradeTexts;
};
UserRecord readUserRecord(const platform::Course &course, const QByteArray &name);

// The low 8 bits of a stored grade text. Raises "'<text>' is not a valid
// integer value" for any text that is not a decimal integer.
std::uint8_t gradeOf(const QByteArray &text);

// Reads test1 ... test12 of user into grades[1] ... grades[12], in that order,
// from one read of the file. Raises gradeOf's error at the first value that is
// not an integer (a missing one reads as the store's default, which is not);
// the grades before it are set by then.
void loadGrades(const platform::Course &course, const QByteArray &user, GradeArray &grades);

// Writes test1 ... test12 of user from grades[1] ... grades[12].
void saveGrades(const platform::Course &course, const QByteArray &user, const GradeArray &grades);

// Writes one grade, test<index>, of user.
void saveGrade(const platform::Course &course, const QByteArray &user, int index, int grade);

// One grade of one user: test<index> = grade.
struct GradeWrite {
    QByteArray user;
    int index = 0;
    int grade = 0;
};

// Writes grades kept from an earlier run: under the lock of users.ini, keep is
// asked about each grade of a registered user (a removed user gets none back)
// and what it keeps is written in one replacement. Gives the grades written.
QList<GradeWrite> saveGradesWhere(const platform::Course &course, const QList<GradeWrite> &grades,
                                  const std::function<bool(const GradeWrite &)> &keep);

// A student's sign-in from one read of users.ini alone: the record when the
// typed password matches the stored one exactly, nothing otherwise. A name
// without a stored password never matches, whatever was typed; the list file
// plays no part (it may be missing, old, or lack the name). The
// administrator's sign-in is the session's (session/session.h).
std::optional<UserRecord> signInStudent(const platform::Course &course, const QByteArray &name,
                                        const QByteArray &typed);

// How many runs a user has made of each test: extra keys runs1 ... runs12 of
// the user's section, encoded like the grades and changed in the same
// replacement as the grade, so a count never disagrees with the grade it came
// with. A missing key counts as no runs (users registered before).
QByteArray runsKey(int n); // "runs" + n

// The runs of test n (1 ... 12) a user has made; 0 when missing, or when the
// file cannot be read at all.
int readRunCount(const platform::Course &course, const QByteArray &user, int n);

struct StoredRun {
    int grade = 0; // the grade now stored
    int runs = 0;  // the runs now counted, this one included
};

// The record of a finished run, in one replacement under the lock: addedRuns
// more runs of test index (0 for a run counted when it began), and the grade
// that grade(stored) gives, stored being the grade held before (0 when it is
// not a number). Raises the platform's error when the file cannot be written;
// nothing has changed then.
StoredRun saveRun(const platform::Course &course, const QByteArray &user, int index,
                  const std::function<int(int stored)> &grade, int addedRuns = 1);

struct CountedRun {
    bool begun = false; // false: the runs allowed are used up, and nothing was written
    int runs = 0;       // the runs now counted, this one included when begun
};

// A run counted as it begins, under the lock, so that two computers never
// both take the last run allowed (0: no limit). Raises the platform's error
// when the file cannot be written.
CountedRun countRun(const platform::Course &course, const QByteArray &user, int index, int allowed);

} // namespace larendo::access
