#pragma once
// Which menu items passing a test unlocks: the next lecture and the next test.
#include <QByteArray>
#include <QList>

namespace larendo::quiz {

// The lowest grade that passes a test and opens what follows it.
inline constexpr int kPassMark = 3;

// The menu keys of the items that passing the named test unlocks, in lower
// case, to be found without regard to case; nothing for a name that is not
// exactly "test1" ... "test9" ("test10" and "Test1" open nothing).
QList<QByteArray> unlockedBy(const QByteArray &testName);

} // namespace larendo::quiz
