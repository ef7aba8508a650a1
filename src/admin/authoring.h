#pragma once
// The authoring window's work: a test file named after the typed test name,
// beside the source text at the typed or chosen path;
// putting a built test into the course; turning a test file back into text.
#include "admin/sourcetext.h"
#include "platform/course.h"
#include "quiz/testfile.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace larendo::admin {

// The texts the window's two edits start with; the administrator types over them.
inline const QString kTestNamePrompt = QStringLiteral("Введите название теста (Test1-Test10)");
inline const QString kSourcePrompt = QStringLiteral("Щелкните здесь мышкой и выберите файл теста");

// The tests a course offers in its menu, by number: data\tests\test1.ini ... test5.ini.
inline constexpr int kCourseTests = 5;

// A test name is a plain file name: not empty, not the prompt, no folder part
// ("\", "/", ":", ".."), no control character, only characters of Windows-1251.
// Names other than test1 ... test10 are allowed: the file may be renamed later.
bool isPlainTestName(const QString &name);

// The test file's data path: "\" + name + ".ini", in the source text's folder.
QByteArray testFileFor(const QString &name);

enum class BuildOutcome {
    BadName,     // nothing read, nothing written
    Refused,     // the source has problems; nothing written
    BadSettings, // the test's settings as typed do not fit it; settingsProblem says why, nothing written
    Cancelled,   // the file exists and the administrator kept it
    Built,
};

struct AuthoringResult {
    BuildOutcome outcome = BuildOutcome::BadName;
    larendo::quiz::BuildResult build; // when Refused, Cancelled or Built
    QString testFile;                 // full path of the file written (or kept)
    SourceEncoding encoding = SourceEncoding::Windows1251;
    bool answerLines = false; // the source was an "ANSWER: X" bank
    QString settingsProblem;  // when BadSettings
};

// Asked with the full path of an existing test file before it is written
// into; true lets the build go on.
using ConfirmReplace = std::function<bool(const QString &testFile)>;

// Reads the whole source text in whichever usual encoding it is, checks it
// and the test's settings as typed against its questions, and builds the test
// file with the settings beside the source. Raises the platform's error when
// the source cannot be read ("File not found" ...) or the test file cannot be
// written. A relative source path is taken from folder.
AuthoringResult buildTest(const platform::Course &folder, const QString &testName, const QString &sourcePath,
                          const ConfirmReplace &confirm, const quiz::SettingsInput &settings = {});

// The information box's text after a build: the system's own first line, then
// where the file is, how many questions, how the source was read.
QString builtText(const AuthoringResult &result);

// The error box's text for a refused source: the problems by line number,
// the first fifteen of them and their count when there are more.
QString refusalText(const larendo::quiz::BuildResult &build);

// ---- putting a built test into the course

// The course's file of test number (1 ... kCourseTests).
QString courseTestPath(const platform::Course &course, int number);

// The course's folder of tests, found whatever its letter case.
QString courseTestFolder(const platform::Course &course);

// The number N of a test name "testN" (any letter case) that the course's menu
// offers; 0 for other names.
int courseTestNumber(const QString &testName);

// Copies the built test file over the course's test of that number, in one
// crash-safe replacement; a test it replaces is kept beside it as
// "testN.ini.bak" (an older .bak goes). Raises, naming the file, when either
// cannot be written.
void installTest(const platform::Course &course, const QString &builtFile, int number);

// ---- back to text

struct OpenedTest {
    int questionCount = 0;
    QStringList notes;           // what will not build back unchanged
    quiz::TestSettings settings; // the test's own, for the next build (the defaults when unreadable)
};

// The settings as the window's fields show them: counts as text, empty for "all" and "none".
quiz::SettingsInput settingsInputOf(const quiz::TestSettings &settings);

// Writes the source text of the test file at testPath to sourcePath, both
// formed from folder (Windows-1251, CR LF). Raises when the test cannot be read or is no test,
// or when the text cannot be written.
OpenedTest writeSourceOfTest(const platform::Course &folder, const QString &testPath, const QString &sourcePath);

} // namespace larendo::admin
