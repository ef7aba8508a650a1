/*
 * Keeps a per-test run count beside each grade in users.ini. readRunCount reads one encoded runsN
 * value without taking the lock. saveRunOutcome reads, changes and replaces the registry under its
 * file lock, so the grade and the count always change together.
 */
#include "runcount.h"

#include "store.h"
#include "userlist.h"
#include "userregistry.h"

#include "platform/convert.h"
#include "platform/error.h"
#include "platform/filelock.h"
#include "platform/inifile.h"
#include "platform/paths.h"

namespace larendo::access {

namespace {

// Example: "3" gives 3, while "-2", "abc" or a missing value give 0.
int numberOr0(const std::optional<QByteArray> &text)
{
    const std::optional<int> n = text ? platform::intOf(*text) : std::nullopt;
    return n && *n > 0 ? *n : 0;
}

} // namespace

QByteArray runsKey(int n) { return "runs" + QByteArray::number(n); }

int readRunCount(const QByteArray &user, int n)
{
    try {
        return numberOr0(readEncodedValueIfPresent(user, runsKey(n), kUserRegistryFile));
    } catch (const platform::PlatformError &) {
        return 0; // a registry that cannot be read now keeps nobody from a test; its save will say so
    }
}

StoredRun saveRunOutcome(const QByteArray &user, int index, const std::function<int(int stored)> &grade)
{
    const QString path = platform::dataPath(QByteArray(kUserRegistryFile));
    StoredRun stored;
    // The read, the change and the replacement all happen under the lock, so a concurrent save
    // cannot drop a run between the read and the replacement.
    platform::withFileLock(path, [&] {
        QByteArray registry = platform::readIniFile(path);
        stored.grade = grade(numberOr0(decodedValueIn(registry, user, testKey(index))));
        // Example: a stored "4" gives 5 runs, and a missing key gives 1.
        stored.runs = numberOr0(decodedValueIn(registry, user, runsKey(index))) + 1;
        setEncodedValuesIn(registry, {{user, testKey(index), QByteArray::number(stored.grade)},
                                      {user, runsKey(index), QByteArray::number(stored.runs)}});
        platform::replaceIniFile(path, registry);
    });
    return stored;
}

} // namespace larendo::access
