/*
 * Builds the set of users that a test log shows with a run of one test, and uses that set to tell
 * test 1's stored grade of 1 apart from a test never taken. Names are compared after folding each
 * byte's letter case, so took matches a name typed at sign-in in any case. load decides when a log
 * counts as empty and when it is unknown. The grade helpers treat an unknown log as proof of
 * nothing and show the number.
 */
#include "testtakers.h"

#include "platform/codec.h"
#include "platform/textfile.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace larendo::quiz {

namespace {

QByteArray folded(QByteArray name)
{
    // Folds byte by byte through platform::foldAnsi, so only letters of the single-byte code page
    // change case.
    for (char &c : name)
        c = static_cast<char>(platform::foldAnsi(static_cast<unsigned char>(c)));
    return name;
}

} // namespace

TestTakers TestTakers::fromLog(const QByteArray &content, const QByteArray &testName)
{
    static const QByteArray separator = " | ";
    TestTakers takers;
    platform::forEachLine(content, [&](QByteArrayView line) {
        // From the right: a name from before names were checked may hold the separator itself.
        qsizetype cut = line.size();
        qsizetype fields[4];
        int found = 0;
        // Example: "Ann | B | t | d | Test1 | 4" is cut at its last four separators, which leaves
        // "Ann | B" as the user. A line with fewer than four separators is skipped.
        for (; found < 4 && cut > 0; ++found) {
            const qsizetype at = line.first(cut).lastIndexOf(separator);
            if (at < 0)
                break;
            fields[found] = at;
            cut = at;
        }
        if (found == 4) {
            // fields[0] opens the grade, fields[1] the test name, fields[3] ends the user.
            const qsizetype testBegin = fields[1] + separator.size();
            // The test name must match byte for byte. Only the user's name is case-folded.
            if (line.sliced(testBegin, fields[0] - testBegin) == testName)
                takers.folded_.insert(folded(line.first(fields[3]).toByteArray()));
        }
        return true;
    });
    return takers;
}

std::optional<TestTakers> TestTakers::load(const platform::Course &course, const QByteArray &logPath,
                                           const QByteArray &testName)
{
    const QString path = course.path(logPath);
    const platform::FileRead r = platform::readDataFile(path);
    if (r.status == platform::FileRead::Ok)
        return fromLog(r.bytes, testName);
    // An empty logPath or a missing folder falls through to nothing, like any other read failure.
    if (r.status == platform::FileRead::Missing && !logPath.isEmpty() && QFileInfo(path).dir().exists())
        return TestTakers{};
    return std::nullopt;
}

bool TestTakers::took(const QByteArray &user) const { return folded_.contains(folded(user)); }

bool neverTaken(int n, int grade, const QByteArray &user, const std::optional<TestTakers> &takers)
{
    if (grade == 0)
        return true;
    // With an unreadable log (no takers), a 1 counts as a real grade and is shown as the number.
    return n == 1 && grade == 1 && takers && !takers->took(user);
}

QString gradeText(int n, int grade, const QByteArray &user, const std::optional<TestTakers> &takers)
{
    return neverTaken(n, grade, user, takers) ? kNotTakenText : QString::number(grade);
}

QString unreadableLogNote()
{
    return QStringLiteral("Журнал тестов не прочитан: оценка 1 за тест №1 может означать, что тест ещё не пройден.");
}

} // namespace larendo::quiz
