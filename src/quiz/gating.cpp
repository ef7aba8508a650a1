#include "gating.h"

#include "access/userregistry.h"

#include <algorithm>
#include <array>

namespace larendo::quiz {

namespace {

// One row per test that unlocks anything.
struct UnlockRow {
    int test;  // its number: the row of "test1" is 1
    int count; // the length of the original list, the count itself included: items 2 ... count follow the test
    std::array<const char *, 2> items; // the next lecture's menu key, then the next test's
};

constexpr UnlockRow kUnlockTable[] = {
    {1, 3, {"n2", "test2"}},   {2, 3, {"n3", "test3"}},  {3, 3, {"n33", "test4"}},
    {4, 3, {"n34", "test5"}},  {5, 3, {"n39", "test6"}}, {6, 3, {"n312", "test7"}},
    {7, 3, {"n313", "test8"}}, {8, 3, {"n81", "test9"}}, {9, 3, {"n4", "test10"}},
};
static_assert(std::ranges::all_of(kUnlockTable, [](const UnlockRow &row) { return row.count == 3; }),
              "every row names both of its items");

} // namespace

QList<QByteArray> unlockedBy(const QByteArray &testName)
{
    for (const UnlockRow &row : kUnlockTable) {
        if (testName != access::testKey(row.test))
            continue;
        QList<QByteArray> items;
        for (int position = 2; position <= row.count; ++position)
            items.append(row.items[static_cast<size_t>(position - 2)]);
        return items;
    }
    return {};
}

} // namespace larendo::quiz
