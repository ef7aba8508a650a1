#pragma once
// Who took a test, as the test log tells it. Registration stores test1 as 1,
// the grade of a run answered all wrong: only the log tells the two apart.
#include "platform/course.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace larendo::quiz {

class TestTakers {
public:
    // The users with a run of testName among the lines of a log's content
    // ("user | time | date | test | grade", the user read as everything
    // before the last four fields).
    static TestTakers fromLog(const QByteArray &content, const QByteArray &testName);

    // The same from the log at logPath (a data path as the settings hold it).
    // A log that is missing from an existing folder is empty: no run was ever
    // logged there. Nothing when it cannot be read or its folder is missing,
    // so that nobody is taken for not having taken the test.
    static std::optional<TestTakers> load(const platform::Course &course, const QByteArray &logPath,
                                          const QByteArray &testName);

    // A user's name in any letter case, as sign-in takes it.
    bool took(const QByteArray &user) const;

private:
    QSet<QByteArray> folded_;
};

// True when the stored grade of test n means the test was never taken: 0, or
// test1's 1 with no run of the user in a log that could be read (takers).
bool neverTaken(int n, int grade, const QByteArray &user, const std::optional<TestTakers> &takers);

// How every view shows a test never taken.
inline const QString kNotTakenText = QStringLiteral("\u2014");

// A stored grade as the views show it: kNotTakenText for a test never taken, else the number.
QString gradeText(int n, int grade, const QByteArray &user, const std::optional<TestTakers> &takers);

// What the views say once when the log could not be read.
QString unreadableLogNote();

} // namespace larendo::quiz
