/*
 * Checks a typed test name and a source text, then builds the test file beside the source. It also
 * formats the texts shown after a build or a refusal, maps course test numbers to files, installs
 * a built file with a backup, and turns a test file back into source text. buildTest goes in a
 * fixed order: name, read, check, settings, confirm, write. Every earlier failure returns before
 * quiz::buildTestFile, so nothing is written then. The AuthoringResult carries the outcome and
 * whatever fields were filled up to that point.
 */
#include "authoring.h"

#include "access/userregistry.h"
#include "platform/codec.h"
#include "platform/error.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larendo::admin {

bool isPlainTestName(const QString &name)
{
    // A name equal to the prompt means the edit still shows its starting text.
    if (name.isEmpty() || name == kTestNamePrompt || !platform::isAnsiEncodable(name))
        return false;
    for (const QChar c : name) {
        if (c == u'\\' || c == u'/' || c == u':' || c.unicode() < 0x20)
            return false;
    }
    // The whole name is searched, so "a..b" is refused too, not only a ".." folder part.
    return !name.contains(QStringLiteral(".."));
}

QByteArray testFileFor(const QString &name) { return quiz::testFileOf(platform::toAnsi(name), {}); }

AuthoringResult buildTest(const platform::Course &folder, const QString &testName, const QString &sourcePath,
                          const ConfirmReplace &confirm, const quiz::SettingsInput &settingsInput)
{
    AuthoringResult result;
    // The outcome stays at its default, BadName, and no file has been read.
    if (!isPlainTestName(testName))
        return result;
    const QString sourceFile = folder.path(sourcePath);
    const SourceLines source = readSourceText(platform::readWholeFile(sourceFile));
    result.encoding = source.encoding;
    result.answerLines = source.answerLines;
    // The test file goes in the source file's own absolute folder, not in folder, so a source in a
    // subfolder gets its test there.
    result.testFile = platform::Course(QFileInfo(sourceFile).absolutePath()).path(testFileFor(testName));
    result.build = quiz::checkTestSource(source.lines, source.problems);
    if (!result.build.ok) {
        result.outcome = BuildOutcome::Refused;
        return result;
    }
    // The typed settings are measured against the question count the check found.
    const quiz::SettingsParse settings = quiz::parseTestSettings(settingsInput, result.build.questionCount);
    if (!settings.problem.isEmpty()) {
        result.outcome = BuildOutcome::BadSettings;
        result.settingsProblem = settings.problem;
        return result;
    }
    // Asked only when the file exists; an empty confirm converts to false, so the file is
    // overwritten without asking.
    if (platform::fileExists(result.testFile) && confirm && !confirm(result.testFile)) {
        result.outcome = BuildOutcome::Cancelled;
        return result;
    }
    result.build = quiz::buildTestFile(source.lines, result.testFile, source.problems, settings.settings);
    // The real build can still refuse the source, and the outcome follows its ok.
    result.outcome = result.build.ok ? BuildOutcome::Built : BuildOutcome::Refused;
    return result;
}

QString builtText(const AuthoringResult &result)
{
    QString text =
        QStringLiteral(
            "Создание тестов успешно завершено.\nФайл: %1\nВопросов: %2\nИсходный текст прочитан в кодировке %3")
            .arg(QDir::toNativeSeparators(result.testFile))
            .arg(result.build.questionCount)
            .arg(encodingName(result.encoding));
    if (result.answerLines)
        text += QStringLiteral(", правильные ответы заданы строками «ANSWER:»");
    return text + u'.';
}

QString refusalText(const quiz::BuildResult &build)
{
    // A box taller than the screen would hide its OK button: list the first few.
    constexpr qsizetype kListed = 15;
    // Counted in text lines: with 20 lines, the first 15 are kept and then "всего ошибок: 20." is
    // added.
    QStringList lines = build.problemText().split(u'\n');
    const qsizetype total = lines.size();
    if (total > kListed) {
        lines.resize(kListed);
        lines.append(QStringLiteral("… всего ошибок: %1.").arg(total));
    }
    return QStringLiteral("Тест не создан: исправьте исходный текст.\n") + lines.join(u'\n');
}

QString courseTestPath(const platform::Course &course, int number)
{
    return course.path(quiz::testFileOf(access::testKey(number)));
}

QString courseTestFolder(const platform::Course &course) { return course.path(QByteArray(quiz::kTestFolder)); }

int courseTestNumber(const QString &testName)
{
    // Compared ignoring case against test1 ... test5: "TEST3" gives 3, while "test6" gives 0
    // because kCourseTests is 5.
    for (int n = 1; n <= kCourseTests; ++n) {
        if (testName.compare(platform::fromAnsi(access::testKey(n)), Qt::CaseInsensitive) == 0)
            return n;
    }
    return 0;
}

void installTest(const platform::Course &course, const QString &builtFile, int number)
{
    // The built file is read in full before the course's file is touched.
    const QByteArray test = platform::readWholeFile(builtFile);
    const QString target = courseTestPath(course, number);
    if (platform::fileExists(target))
        platform::saveText(target + QStringLiteral(".bak"), platform::readWholeFile(target));
    platform::saveText(target, test);
}

OpenedTest writeSourceOfTest(const platform::Course &folder, const QString &testPath, const QString &sourcePath)
{
    const QString test = folder.path(testPath);
    quiz::SourceText text;
    const QByteArray content = platform::readWholeFile(test);
    try {
        text = quiz::sourceTextOf(content);
    } catch (const platform::PlatformError &e) {
        platform::raise(QStringLiteral("Файл \"%1\" не является файлом теста: %2")
                            .arg(QDir::toNativeSeparators(test), e.message()));
    }
    const KeptSource kept = keptSourceText(text.lines);
    platform::writeWholeFile(folder.path(sourcePath), platform::joinLines(kept.lines));
    // The notes from decoding come first, then those from keptSourceText; the settings are read
    // again from the same bytes.
    return {text.questionCount, text.notes + kept.notes, quiz::readTestSettingsIn(content).settings};
}

quiz::SettingsInput settingsInputOf(const quiz::TestSettings &s)
{
    // Zero turns into empty text: draw 0 gives "" (all questions), and minutes 20 gives "20".
    return {s.shuffleQuestions, s.shuffleAnswers, s.draw > 0 ? QString::number(s.draw) : QString(),
            s.minutes > 0 ? QString::number(s.minutes) : QString(), s.review};
}

} // namespace larendo::admin
