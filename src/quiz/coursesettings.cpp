/*
 * Reads and writes the course settings file and turns typed or stored values into the runs limit
 * and grade rule that a run follows. readCourseSettings turns a read failure or any value it does
 * not understand into a Russian problem text and keeps the defaults: the last grade is stored and
 * runs are unlimited. writeCourseSettings rereads the file under its lock and only then decides
 * whether to write. parseRunsLimit, runsRefusal and gradeToStore are pure helpers for the settings
 * dialog, the start of a run and the storing of its grade.
 */
#include "coursesettings.h"

#include "testsettings.h"

#include "platform/codec.h"
#include "platform/convert.h"
#include "platform/error.h"
#include "platform/filelock.h"
#include "platform/inifile.h"

#include <QStringList>

#include <algorithm>

namespace larendo::quiz {

namespace {

constexpr char kSection[] = "course";
constexpr char kGrades[] = "grades";
constexpr char kRuns[] = "runs";

QString settingsPath(const platform::Course &course) { return course.path(QByteArray(kCourseSettingsFile)); }

} // namespace

CourseSettingsRead readCourseSettings(const platform::Course &course)
{
    CourseSettingsRead read;
    QByteArray content;
    try {
        content = platform::readIniContent(settingsPath(course));
    } catch (const platform::PlatformError &e) { // a folder in its place: the course runs as it always did
        read.problem = e.message()
                       + QStringLiteral(". Действуют обычные правила: хранится последняя оценка, "
                                        "число попыток не ограничено.");
        return read;
    }
    // The values come back in the order of the keys asked for, so [0] is grades and [1] is runs;
    // an absent key stays nullopt and keeps its default.
    const QList<std::optional<QByteArray>> values = platform::iniValues(content, kSection, {kGrades, kRuns});
    QStringList problems;
    if (values[0]) {
        // The comparison is made on trimmed, lower-cased text, so " Best " is accepted; the
        // problem text quotes the value as the file has it.
        const QByteArray v = values[0]->trimmed().toLower();
        if (v == "best")
            read.settings.grades = GradePolicy::Best;
        else if (v != "last")
            problems << QStringLiteral("grades=%1 (допустимо last или best)").arg(platform::fromAnsi(*values[0]));
    }
    if (values[1]) {
        const std::optional<int> n = platform::intOf(values[1]->trimmed());
        // Text that is not a number, a negative number or one above kMaxRunsLimit (for example
        // "100") is reported, and runsLimit stays 0.
        if (n && *n >= 0 && *n <= kMaxRunsLimit)
            read.settings.runsLimit = *n;
        else
            problems << QStringLiteral("runs=%1 (допустимо целое число от 0 до %2)")
                            .arg(platform::fromAnsi(*values[1]))
                            .arg(kMaxRunsLimit);
    }
    // Every value that was not understood goes into one message, joined by "; ".
    if (!problems.isEmpty())
        read.problem = QStringLiteral("В файле настроек курса \"%1\" не поняты значения: %2. Для них действуют "
                                      "обычные правила: хранится последняя оценка, число попыток не ограничено.")
                           .arg(settingsPath(course), problems.join(QStringLiteral("; ")));
    return read;
}

// Under the file's lock: whether anything changes is decided on the file as
// another administrator's save may just have left it.
bool writeCourseSettings(const platform::Course &course, const CourseSettings &settings)
{
    const QString path = settingsPath(course);
    bool changed = false;
    platform::withFileLock(path, course.fileMemory(), [&](platform::FileChange &change) {
        const CourseSettingsRead current = readCourseSettings(course);
        // A file with values that were not understood counts as changed even when the fallback
        // defaults equal the new settings, so saving rewrites those values.
        changed = current.settings != settings || !current.problem.isEmpty();
        if (!changed)
            return; // a course nobody changed gets no file
        QByteArray content = platform::readIniFile(change, path);
        // Both keys are written on every save, even when only one differs.
        platform::iniSetValues(content, {{kSection, kGrades, settings.grades == GradePolicy::Best ? "best" : "last"},
                                         {kSection, kRuns, QByteArray::number(settings.runsLimit)}});
        platform::replaceIniFile(change, path, content);
    });
    return changed;
}

RunsLimitParse parseRunsLimit(const QString &text)
{
    RunsLimitParse parse;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return parse;
    // Empty text or "0" both give limit 0 with no problem, which means no limit.
    const std::optional<int> n = typedCount(t, 0, kMaxRunsLimit);
    if (!n)
        parse.problem = QStringLiteral("Число попыток должно быть целым числом от 1 до %1 "
                                       "(0 или пустое поле — без ограничения).")
                            .arg(kMaxRunsLimit);
    else
        parse.limit = *n;
    return parse;
}

QString runsRefusal(const CourseSettings &settings, int runs)
{
    // The count is of runs already made: with a limit of 3, runs 2 lets a third begin and runs 3
    // refuses it.
    if (settings.runsLimit == 0 || runs < settings.runsLimit)
        return {};
    return QStringLiteral("Попытки пройти этот тест исчерпаны: разрешено %1, сделано %2. "
                          "Обратитесь к преподавателю.")
        .arg(settings.runsLimit)
        .arg(runs);
}

int gradeToStore(GradePolicy policy, int stored, int newGrade)
{
    // Under Best, stored 4 and new 3 keep 4; under Last the 3 is stored.
    return policy == GradePolicy::Best ? std::max(stored, newGrade) : newGrade;
}

} // namespace larendo::quiz
