#include "gating.h"

#include "access/userregistry.h"

#include <array>

namespace larendo::quiz {

namespace {

// One row per test that unlocks anything.
struct UnlockRow {
    int test;                          // its number: the row of "test1" is 1
    std::array<const char *, 2> items; // the next lecture's menu key, then the next test's
};

constexpr UnlockRow kUnlockTable[] = {
    {1, {"n2", "test2"}},   {2, {"n3", "test3"}},   {3, {"n33", "test4"}}, {4, {"n34", "test5"}}, {5, {"n39", "test6"}},
    {6, {"n312", "test7"}}, {7, {"n313", "test8"}}, {8, {"n81", "test9"}}, {9, {"n4", "test10"}},
};

} // namespace

QList<QByteArray> unlockedBy(const QByteArray &testName)
{
    for (const UnlockRow &row : kUnlockTable) {
        if (testName != access::testKey(row.test))
            continue;
        return {row.items[0], row.items[1]};
    }
    return {};
}

} // namespace larendo::quiz
