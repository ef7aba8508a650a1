#pragma once
// How many runs a user has made of each test: extra keys runs1 ... runs12 of
// the user's section in users.ini, encoded like the grades and changed in the
// same replacement as the grade, so a count never disagrees with the grade it
// came with. A missing key counts as no runs (users registered before).
#include <QByteArray>

#include <functional>

namespace larendo::access {

QByteArray runsKey(int n); // "runs" + n

// The runs of test n (1 ... 12) a user has made; 0 when missing, or when the
// file cannot be read at all.
int readRunCount(const QByteArray &user, int n);

struct StoredRun {
    int grade = 0; // the grade now stored
    int runs = 0;  // the runs now counted, this one included
};

// Under the lock of users.ini, in one replacement: counts one more run of
// test index and stores the grade that grade(stored) gives, stored being the
// grade held before (0 when it is not a number). Raises the platform's error
// when the file cannot be written; nothing has changed then.
StoredRun saveRunOutcome(const QByteArray &user, int index, const std::function<int(int stored)> &grade);

} // namespace larendo::access
