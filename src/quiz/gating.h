#pragma once
// Which menu items passing a test unlocks: the next lecture and the next test.
#include <QByteArray>
#include <QList>

namespace larendo::quiz {

// The menu keys of the items that passing the named test unlocks, in lower
// case, to be found without regard to case; nothing for a name that is not
// exactly "test1" ... "test9" ("test10" and "Test1" open nothing).
QList<QByteArray> unlockedBy(const QByteArray &testName);

} // namespace larendo::quiz
