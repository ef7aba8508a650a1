/*
 * Checks the two layers of settings. Per-test settings are kept encoded in section inf of a test
 * file; they are parsed from the builder's input fields and read back strictly. Course-wide
 * settings are kept as plain ini in data/info/course.ini, together with the grade policy and run
 * limit they drive. A bad stored value yields a problem naming its key and leaves the default
 * settings, with nothing partly read.
 */
#include "quiz/coursesettings.h"
#include "quiz/testfile.h"
#include "quiz/testsettings.h"

#include "access/cipher.h"
#include "platform/error.h"
#include "platform/inifile.h"
#include "support/tempdir.h"

#include <QDir>

using namespace larendo::quiz;

namespace {
const char *const kFile = "\\t.ini";
// Three questions, the third with a single answer, so a draw of 4 exceeds the count.
const QList<QByteArray> kSource{"Q1", "A) a*", "B) b", "Q2", "A) a", "B) b*", "Q3", "A) a*"};
} // namespace

class PerTest : public InTempDir {};

TEST_F(PerTest, AFileWithoutTheKeysRunsAsAlways)
{
    // Built with no settings, the file holds no shuffle keys and reads back as the defaults with
    // no problem.
    ASSERT_TRUE(buildTestFile(kSource, data(kFile)).ok);
    const SettingsRead read = readTestSettingsIn(larendo::platform::readIniContent(data(kFile)));
    EXPECT_TRUE(read.problem.isEmpty());
    EXPECT_EQ(read.settings, TestSettings{});
    EXPECT_FALSE(readFile(QStringLiteral("t.ini")).contains("shuffle"));
}

TEST_F(PerTest, SettingsAreStoredEncodedInSectionInfAndReadBack)
{
    const TestSettings s{
        .shuffleQuestions = true, .shuffleAnswers = true, .draw = 2, .minutes = 15, .review = Review::WrongWithCorrect};
    ASSERT_TRUE(buildTestFile(kSource, data(kFile), {}, s).ok);
    EXPECT_EQ(readTestSettingsIn(larendo::platform::readIniContent(data(kFile))).settings, s);
    const QByteArray raw = readFile(QStringLiteral("t.ini"));
    // Key names are written readable while values are encoded, so a plain minutes=15 must not
    // appear.
    EXPECT_TRUE(raw.contains("minutes=")) << "names stay plain";
    EXPECT_FALSE(raw.contains("minutes=15")) << "values are encoded";
    // Turned off again: every key is rewritten, nothing of the old settings stays.
    ASSERT_TRUE(buildTestFile(kSource, data(kFile), {}, TestSettings{}).ok);
    EXPECT_EQ(readTestSettingsIn(larendo::platform::readIniContent(data(kFile))).settings, TestSettings{});
}

TEST_F(PerTest, AValueTheProgramNeverWritesStopsTheRunNamingTheKey)
{
    struct Case {
        const char *key;
        const char *value;
    };
    // Each value is one the builder never writes: a shuffle flag that is not a stored flag, a draw
    // of 4 with only three questions, a negative draw, minutes that are not a number or exceed
    // 600, and an unknown review level.
    const Case cases[] = {{"shuffleq", "yes"}, {"draw", "4"},      {"draw", "-1"},
                          {"minutes", "abc"},  {"minutes", "601"}, {"review", "3"}};
    for (const Case &c : cases) {
        // Each case rebuilds the file with a valid 5-minute limit, so the defaults expected below
        // show that valid values are dropped along with the bad one.
        ASSERT_TRUE(buildTestFile(kSource, data(kFile), {}, TestSettings{.minutes = 5}).ok);
        larendo::access::writeEncodedValue("inf", c.key, c.value, data(kFile));
        const SettingsRead read = readTestSettingsIn(larendo::platform::readIniContent(data(kFile)));
        EXPECT_TRUE(read.problem.contains(QLatin1String(c.key))) << c.key << "=" << c.value;
        EXPECT_EQ(read.settings, TestSettings{}) << "nothing half-read";
    }
}

TEST(SettingsInputTest, BadInputGetsARussianReasonAndNoSettings)
{
    struct Case {
        const char *draw;
        const char *minutes;
        int draws; // expected, when accepted
        int limit;
        const char *problem; // a part of the reason; empty when accepted
    };
    // Blanks around a number are accepted, and a draw equal to the question count means no draw. A
    // draw outside 1 to 10 or minutes outside 1 to 600 whole minutes are refused.
    const Case cases[] = {
        {"", "", 0, 0, ""},
        {" 3 ", "20", 3, 20, ""},
        {"10", "", 0, 0, ""}, // all of them: the same as no draw
        {"11", "", 0, 0, "всего 10"},
        {"0", "", 0, 0, "от 1 до 10"},
        {"пять", "", 0, 0, "от 1 до 10"},
        {"", "0", 0, 0, "минут от 1 до 600"},
        {"", "abc", 0, 0, "минут от 1 до 600"},
        {"", "1,5", 0, 0, "минут от 1 до 600"},
    };
    for (const Case &c : cases) {
        const SettingsParse p = parseTestSettings(
            {true, false, QString::fromUtf8(c.draw), QString::fromUtf8(c.minutes), Review::Wrong}, 10);
        const QString expected = QString::fromUtf8(c.problem);
        SCOPED_TRACE(std::string(c.draw) + " / " + c.minutes);
        if (expected.isEmpty()) {
            EXPECT_TRUE(p.problem.isEmpty()) << p.problem.toStdString();
            EXPECT_EQ(p.settings, (TestSettings{true, false, c.draws, c.limit, Review::Wrong}));
        } else {
            EXPECT_TRUE(p.problem.contains(expected)) << p.problem.toStdString();
            EXPECT_EQ(p.settings, TestSettings{});
        }
    }
}

class Course : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        // Creates data/info, where the course file is written.
        QDir(dir()).mkpath(QStringLiteral("data/info"));
    }
};

TEST_F(Course, WithoutTheFileEverythingIsAsAlwaysAndNoFileIsMadeForDefaults)
{
    const CourseSettingsRead read = readCourseSettings(course());
    EXPECT_EQ(read.settings, CourseSettings{});
    EXPECT_TRUE(read.problem.isEmpty());
    // Writing the defaults where no file exists returns false and creates nothing.
    EXPECT_FALSE(writeCourseSettings(course(), {}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("data/info/course.ini"))));
}

TEST_F(Course, AChangedSettingIsWrittenAsPlainIni)
{
    writeCourseSettings(course(), {GradePolicy::Best, 3});
    EXPECT_EQ(readFile(QStringLiteral("data/info/course.ini")), QByteArray("[course]\r\ngrades=best\r\nruns=3\r\n"));
    EXPECT_EQ(readCourseSettings(course()).settings, (CourseSettings{GradePolicy::Best, 3}));
    // Back to the defaults: said in the file, which now exists.
    writeCourseSettings(course(), {});
    EXPECT_EQ(readCourseSettings(course()).settings, CourseSettings{});
}

TEST_F(Course, GarbageKeepsTheDefaultsAndIsReported)
{
    // Section and key names differ in case and have blanks around the equals sign, one value is
    // not a number, and the last line is not ini at all.
    writeFile(QStringLiteral("data/info/course.ini"), "[Course]\r\nGrades = Best\r\nruns=lots\r\n\x01\xff garbage\r\n");
    const CourseSettingsRead read = readCourseSettings(course());
    EXPECT_EQ(read.settings.grades, GradePolicy::Best) << "names in any case, blanks around";
    // The unparseable runs value keeps its default of 0 and is named in the problem.
    EXPECT_EQ(read.settings.runsLimit, 0);
    EXPECT_TRUE(read.problem.contains(QStringLiteral("runs=lots"))) << read.problem.toStdString();
    // A folder where the file should be reads as no settings and cannot be written over.
    QFile::remove(path(QStringLiteral("data/info/course.ini")));
    QDir().mkpath(path(QStringLiteral("data/info/course.ini")));
    EXPECT_EQ(readCourseSettings(course()).settings, CourseSettings{});
    EXPECT_FALSE(readCourseSettings(course()).problem.isEmpty());
    // Writing over the folder must produce a non-empty message through messageOf.
    EXPECT_FALSE(messageOf([&] { writeCourseSettings(course(), {GradePolicy::Best, 0}); }).isEmpty());
}

TEST(Policy, StoredGradeAndRunsLimit)
{
    struct Case {
        GradePolicy policy;
        int stored, fresh, kept;
    };
    // Last keeps the fresh grade whatever it is; Best keeps the higher of the stored and fresh
    // grades.
    const Case cases[] = {
        {GradePolicy::Last, 5, 2, 2}, {GradePolicy::Last, 2, 5, 5}, {GradePolicy::Best, 5, 2, 5},
        {GradePolicy::Best, 2, 4, 4}, {GradePolicy::Best, 0, 1, 1}, {GradePolicy::Best, 3, 3, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gradeToStore(c.policy, c.stored, c.fresh), c.kept) << c.stored << " then " << c.fresh;

    // A limit of 0 means no limit, even after 1000 runs; with a limit of 3, two used runs allow
    // another and three refuse it.
    EXPECT_TRUE(runsRefusal({GradePolicy::Last, 0}, 1000).isEmpty());
    EXPECT_TRUE(runsRefusal({GradePolicy::Last, 3}, 2).isEmpty());
    EXPECT_TRUE(runsRefusal({GradePolicy::Last, 3}, 3).contains(QStringLiteral("исчерпаны")));

    // An empty runs field is 0 and blanks are trimmed; a value with a non-digit, a negative value
    // and 100 are refused.
    EXPECT_EQ(parseRunsLimit(QStringLiteral("")).limit, 0);
    EXPECT_EQ(parseRunsLimit(QStringLiteral(" 4 ")).limit, 4);
    EXPECT_FALSE(parseRunsLimit(QStringLiteral("4a")).problem.isEmpty());
    EXPECT_FALSE(parseRunsLimit(QStringLiteral("-1")).problem.isEmpty());
    EXPECT_FALSE(parseRunsLimit(QStringLiteral("100")).problem.isEmpty());
}
