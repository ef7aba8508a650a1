/*
 * Checks that unlockedBy returns, for each of test1 through test9, exactly two items in order (the
 * next lecture, then the next test), and an empty list for test10 to test12 and for any name that
 * differs in case, padding, a leading zero or kind.
 */
#include "quiz/gating.h"

#include <gtest/gtest.h>

using larendo::quiz::unlockedBy;

TEST(Unlocking, EachTestOpensItsNextLectureAndTestOnly)
{
    struct Case {
        const char *test;
        QList<QByteArray> items;
    } cases[] = {
        {"test1", {"n2", "test2"}},
        {"test2", {"n3", "test3"}},
        {"test3", {"n33", "test4"}},
        {"test4", {"n34", "test5"}},
        {"test5", {"n39", "test6"}},
        {"test6", {"n312", "test7"}},
        {"test7", {"n313", "test8"}},
        {"test8", {"n81", "test9"}},
        {"test9", {"n4", "test10"}},
        // The last tests open nothing; nor does a name that only looks like a test's.
        {"test10", {}},
        {"test11", {}},
        {"test12", {}},
        {"Test1", {}},
        {"TEST1", {}},
        {"test01", {}},
        {"test1 ", {}},
        {"test", {}},
        {"", {}},
        {"n2", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.test);
        EXPECT_EQ(unlockedBy(c.test), c.items);
    }
}
