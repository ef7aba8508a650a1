#pragma once
// Course settings, data\info\course.ini: a plain Windows-1251 INI file (not
// encoded) that exists only once the teacher has changed a setting. Without
// it, or for a key it lacks, every setting behaves as the course always did.
//
//   [course]
//   grades=last        ; or best: the stored grade of a test is the best of its runs
//   runs=0             ; runs a student may make of each test; 0 for no limit
#include "platform/course.h"

#include <QString>

namespace larendo::quiz {

inline constexpr const char *kCourseSettingsFile = "data\\info\\course.ini";

enum class GradePolicy { Last, Best };

struct CourseSettings {
    GradePolicy grades = GradePolicy::Last;
    int runsLimit = 0;

    bool operator==(const CourseSettings &) const = default;
};

// The most runs a limit may allow.
inline constexpr int kMaxRunsLimit = 99;

// The settings of the course, and what in the file could not be understood
// (each such value keeps its default); problem is empty for a sound file.
struct CourseSettingsRead {
    CourseSettings settings;
    QString problem;
};
CourseSettingsRead readCourseSettings(const platform::Course &course);

// Writes the settings, creating the file only when they differ from what it
// (or its absence) says already; true when it wrote. Raises the platform's
// error when it cannot.
bool writeCourseSettings(const platform::Course &course, const CourseSettings &settings);

// The runs limit as typed: empty or 0 for none. Empty problem when sound.
struct RunsLimitParse {
    int limit = 0;
    QString problem;
};
RunsLimitParse parseRunsLimit(const QString &text);

// Whether a student who has made runs runs of a test may begin another;
// the reason in Russian when not.
QString runsRefusal(const CourseSettings &settings, int runs);

// The grade to store after a run graded newGrade, when stored is the grade
// held before it: the new one, or under "best" the better of the two.
int gradeToStore(GradePolicy policy, int stored, int newGrade);

} // namespace larendo::quiz
