/*
 * Tests the administrator's functions: the settings check, reading the test log, test-name rules,
 * building a test file from a source text and opening it back into text, installing a built test,
 * and the grade sheet with its CSV and HTML forms. Fixtures derived from InTempDir write input
 * files through writeFile, call the function under test with course() and a relative or absolute
 * path, then compare results or written bytes. Several tests chain calls, building a test, opening
 * it back into text and building again, so a change on either side shows up as differing bytes.
 * Raised errors are caught with messageOf and checked by their text.
 */
#include "access/userlist.h"
#include "access/userregistry.h"
#include "admin/authoring.h"
#include "admin/gradesheet.h"
#include "admin/settingscheck.h"
#include "admin/sourcetext.h"
#include "admin/testlog.h"

#include "access/cipher.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "quiz/startedruns.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

using namespace larendo::admin;

// Each row gives the four typed fields and the expected verdict. The trailing-space row shows that
// nothing is trimmed: "pw " and "pw" differ, so the result is PasswordsDiffer. The last row shows
// that a password mismatch is reported before an unstorable login.
TEST(SettingsCheck, AcceptsWhatTheFileCanHoldAndRefusesTheRest)
{
// A UTF-8 sequence that every row using it expects to be refused as Unstorable. It is undefined
// right after the table, so the macro does not reach later tests.
#define EMOJI "\xF0\x9F\x98\x80"
    // The fields follow the order of the settings aggregate, because the loop passes them
    // positionally.
    struct Case {
        const char *name;
        const char *fields[4]; // UTF-8: login, password, repeated, log path
        // The verdict expected for this row.
        SettingsCheck check;
        const char *inMessage; // UTF-8
    } cases[] = {
        {"ordinary", {"admin", "12345", "12345", "data\\otchet.txt"}, SettingsCheck::Ok, ""},
        {"empty-passwords", {"admin", "", "", "log.txt"}, SettingsCheck::Ok, ""},
        {"empty-login", {"", "pw", "pw", "log.txt"}, SettingsCheck::Ok, ""},
        {"all-empty", {"", "", "", ""}, SettingsCheck::Ok, ""},
        {"separator-kept", {"ad|min", "p|w", "p|w", "a|b"}, SettingsCheck::Ok, ""},
        {"password-case", {"admin", "Secret", "secret", ""}, SettingsCheck::PasswordsDiffer, "Проверьте пароль!"},
        {"password-trailing-space", {"admin", "pw ", "pw", ""}, SettingsCheck::PasswordsDiffer, "Проверьте пароль!"},
        {"emoji-login", {"ad" EMOJI, "pw", "pw", ""}, SettingsCheck::Unstorable, "Логин администратора"},
        {"emoji-password", {"admin", EMOJI, EMOJI, ""}, SettingsCheck::Unstorable, "Пароль администратора"},
        {"line-break-path", {"admin", "pw", "pw", "log\n.txt"}, SettingsCheck::Unstorable, "Имя файла отчета"},
        // The passwords are compared first, as typed.
        {"mismatch-before-emoji", {EMOJI, "a", "b", ""}, SettingsCheck::PasswordsDiffer, "Проверьте пароль!"},
    };
#undef EMOJI
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // fields[0] to fields[3] are passed in brace order, so they must match the aggregate's
        // member order: login, password, repeated password, log path.
        const SettingsVerdict v = checkSettings({QString::fromUtf8(c.fields[0]), QString::fromUtf8(c.fields[1]),
                                                 QString::fromUtf8(c.fields[2]), QString::fromUtf8(c.fields[3])});
        EXPECT_EQ(v.check, c.check);
        // Every string contains the empty string, so this check is trivially true for Ok rows.
        // Their message is checked separately below.
        EXPECT_TRUE(v.message.contains(QString::fromUtf8(c.inMessage))) << v.message.toStdString();
        if (c.check == SettingsCheck::Ok) {
            EXPECT_TRUE(v.message.isEmpty());
            // The Ok rows hold only ASCII text, so comparing with their UTF-8 bytes also checks
            // the stored bytes. Non-ASCII fields are covered by the next test.
            EXPECT_EQ(v.settings.login, QByteArray(c.fields[0]));
            // The stored password is compared with the repeated field, fields[2]. For an Ok
            // verdict it equals fields[1] anyway.
            EXPECT_EQ(v.settings.password, QByteArray(c.fields[2]));
            EXPECT_EQ(v.settings.testLogPath, QByteArray(c.fields[3]));
        }
    }
}

// Cyrillic fields are stored as ansi() bytes, not UTF-8, so the saved settings use the same code
// page as the rest of the course files.
TEST(SettingsCheck, CyrillicFieldsBecomeWindows1251)
{
    const SettingsVerdict v = checkSettings({QStringLiteral("Админ"), QStringLiteral("пароль"),
                                             QStringLiteral("пароль"), QStringLiteral("data\\отчет.txt")});
    ASSERT_EQ(v.check, SettingsCheck::Ok);
    EXPECT_EQ(v.settings.login, ansi("Админ"));
    EXPECT_EQ(v.settings.password, ansi("пароль"));
    EXPECT_EQ(v.settings.testLogPath, ansi("data\\отчет.txt"));
}

// Reads the test log through a relative path resolved against course().
class TestLog : public InTempDir {
protected:
    // Joining the loaded lines with '\n' lets one string comparison check both the line split and
    // the removal of line endings. An empty file yields no lines, and so an empty string.
    QString logText(const QByteArray &testLogPath) const { return loadTestLogLines(course(), testLogPath).join(u'\n'); }
};

TEST_F(TestLog, LoadsTheWholeFileAsItIsNow)
{
    writeFile(QStringLiteral("data/otchet.txt"), "");
    EXPECT_EQ(logText("data\\otchet.txt"), QString());

    // Two CR LF-terminated lines load as exactly two lines: the final terminator leaves no empty
    // line at the end.
    writeFile(QStringLiteral("data/otchet.txt"), ansi("Иванов test1 5\r\nПетров test2 3\r\n"));
    EXPECT_EQ(logText("data\\otchet.txt"), QStringLiteral("Иванов test1 5\nПетров test2 3"));
    // Any letter case of the path, and an absolute path.
    EXPECT_EQ(logText("DATA\\Otchet.TXT"), QStringLiteral("Иванов test1 5\nПетров test2 3"));
    // The absolute path is passed as raw bytes from QFile::encodeName, the same form a stored log
    // path has.
    EXPECT_EQ(logText(QFile::encodeName(path(QStringLiteral("data/otchet.txt")))),
              QStringLiteral("Иванов test1 5\nПетров test2 3"));
    // Empty lines inside the log are kept.
    writeFile(QStringLiteral("data/otchet.txt"), "a\r\n\r\nb\r\n");
    // "a\r\n\r\nb\r\n" loads as "a", "", "b". Only the trailing terminator is dropped.
    EXPECT_EQ(logText("data\\otchet.txt"), QStringLiteral("a\n\nb"));
}

TEST_F(TestLog, UnreadableLogRaisesTheOpenError)
{
    // The error quotes the full path with native separators, not the relative form that was passed
    // in.
    const QString missing = QDir::toNativeSeparators(path(QStringLiteral("data/otchet.txt")));
    // startsWith is used because the system's reason follows the quoted path in the message.
    EXPECT_TRUE(messageOf([&] {
                    logText("data\\otchet.txt");
                }).startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(missing)));
    // An empty path names the working directory itself, which is no file.
    EXPECT_TRUE(messageOf([&] { logText(""); }).startsWith(QStringLiteral("Cannot open file \"")));
}

// A plain name is a bare file name: no backslash or slash, no drive colon, no "..", no tab, and
// only characters that Windows-1251 can hold. A single dot is allowed ("test1.bak"), but a double
// dot is refused even inside a name ("a..b").
TEST(TestName, PlainFileNamesOnly)
{
    struct Case {
        const char *name; // UTF-8
        bool plain;
    } cases[] = {
        {"test1", true},
        {"Test10", true},
        {"Тест по лекции 3", true}, // renamed by hand later
        {"test1.bak", true},
        {"", false},
        {"Введите название теста (Test1-Test10)", false}, // the prompt itself
        {"..\\test1", false},
        {"data\\tests\\test1", false},
        {"data/test1", false},
        {"C:test1", false},
        {"..", false},
        {"a..b", false},
        {"test\t1", false},
        {"test\xF0\x9F\x98\x80", false}, // no Windows-1251 byte for it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // isPlainTestName receives the name as decoded from UTF-8, just as the dialog would pass
        // typed text.
        EXPECT_EQ(isPlainTestName(QString::fromUtf8(c.name)), c.plain);
    }
    // testFileFor prefixes a backslash and appends ".ini", giving the name in ansi() bytes. Here
    // "Тест1" becomes "\Тест1.ini".
    EXPECT_EQ(testFileFor(QStringLiteral("Тест1")), ansi("\\Тест1.ini"));
}

// Which course test a typed name stands for: only the ones the menu offers.
TEST(TestName, CourseTestNumbers)
{
    // The match is "test" plus one digit from 1 to 5, in any letter case. "TEST5" gives 5. "test6"
    // and "test10" fall outside the range, "test01" has the wrong form, and a Cyrillic name or an
    // empty one gives 0.
    const std::pair<const char *, int> cases[] = {
        {"test1", 1}, {"TEST5", 5}, {"test6", 0}, {"test10", 0}, {"test01", 0}, {"Тест1", 0}, {"", 0},
    };
    for (const auto &[name, number] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(courseTestNumber(QString::fromUtf8(name)), number);
    }
}

// Fixture with no members of its own; the test bodies below use the shared directory helpers.
class Authoring : public InTempDir {};

// A source text of two questions in its usual form.
const char kSource[] = "1. Первый вопрос?\r\n"
                       "A) один\r\n"
                       "B) два*\r\n"
                       "********\r\n"
                       "\r\n"
                       "2. Второй вопрос?\r\n"
                       "A) да*\r\n"
                       "B) нет\r\n";

// The built file is written into the source's own folder and named after the test as typed, here
// src/Test1.ini. The source was given as "SOURCE.txt" in another letter case and was still found.
// The "********" line and the blank line do not become questions, so two questions are counted.
TEST_F(Authoring, BuildsTheTestFileBesideItsSource)
{
    writeFile(QStringLiteral("src/source.txt"), ansi(kSource));
    const AuthoringResult r = buildTest(course(), QStringLiteral("Test1"), QStringLiteral("src\\SOURCE.txt"), {});
    ASSERT_EQ(r.outcome, BuildOutcome::Built) << r.build.problemText().toStdString();
    EXPECT_EQ(r.build.questionCount, 2);
    ASSERT_TRUE(QFile::exists(path(QStringLiteral("src/Test1.ini"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Test1.ini"))));
    using larendo::access::readEncodedValue;
    // The lookup path is lower case, yet it reads the file written as Test1.ini.
    EXPECT_EQ(readEncodedValue("1", "q", data("\\src\\test1.ini")), ansi("1. Первый вопрос?"));
    // The answer's asterisk becomes a trailing space, so the stored line keeps its length.
    EXPECT_EQ(readEncodedValue("1", "a2", data("\\src\\test1.ini")), ansi("B) два "));
    // "ap" holds the number of the marked answer: 2 for question 1, 1 for question 2.
    EXPECT_EQ(readEncodedValue("1", "ap", data("\\src\\test1.ini")), QByteArray("2"));
    EXPECT_EQ(readEncodedValue("2", "ap", data("\\src\\test1.ini")), QByteArray("1"));
}

TEST_F(Authoring, BadNameReadsAndWritesNothing)
{
    // The source does not even exist: the name is refused before it is looked for.
    const AuthoringResult r = buildTest(course(), kTestNamePrompt, kSourcePrompt, {});
    // The untouched prompt text is not a plain name (see the TestName table), so the build stops
    // with BadName.
    EXPECT_EQ(r.outcome, BuildOutcome::BadName);
    // The scratch directory started empty, so this shows that no file was created.
    EXPECT_TRUE(QDir(dir()).isEmpty());
}

TEST_F(Authoring, MissingSourceRaisesAndWritesNothing)
{
    // The untouched source prompt is reported as a missing file; a folder that does not exist is
    // reported as a missing path. Both messages are compared whole.
    EXPECT_EQ(messageOf([&] { buildTest(course(), QStringLiteral("test1"), kSourcePrompt, {}); }).toStdString(),
              "File not found");
    EXPECT_EQ(messageOf([&] {
                  buildTest(course(), QStringLiteral("test1"), QStringLiteral("no\\source.txt"), {});
              }).toStdString(),
              "Path not found");
    EXPECT_TRUE(QDir(dir()).isEmpty());
}

TEST_F(Authoring, RefusedSourceWritesNothingAndNamesTheLines)
{
    // No answer carries an asterisk, so the question has no marked answer and the whole source is
    // refused.
    writeFile(QStringLiteral("source.txt"), ansi("1. Вопрос без отметки\r\nA) один\r\nB) два\r\n"));
    const AuthoringResult r = buildTest(course(), QStringLiteral("test1"), QStringLiteral("source.txt"), {});
    EXPECT_EQ(r.outcome, BuildOutcome::Refused);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("test1.ini"))));
    const QString text = refusalText(r.build);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Тест не создан"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Строка 1"))) << text.toStdString();
}

// With 40 problems the text is one header line, the first 15 problems, and one line giving the
// total. The total line contains "40", the full count, not the 25 left over.
TEST(RefusalText, ListsTheFirstProblemsAndCountsTheRest)
{
    larendo::quiz::BuildResult build;
    for (int line = 1; line <= 40; ++line)
        build.problems.append({line, QStringLiteral("вопрос без отмеченного ответа")});
    const QStringList lines = refusalText(build).split(u'\n');
    // 1 header + 15 listed + 1 count line = 17 lines.
    ASSERT_EQ(lines.size(), 1 + 15 + 1);
    EXPECT_EQ(lines[1], QStringLiteral("Строка 1: вопрос без отмеченного ответа"));
    EXPECT_EQ(lines[15], QStringLiteral("Строка 15: вопрос без отмеченного ответа"));
    EXPECT_TRUE(lines.last().contains(QStringLiteral("40"))) << lines.last().toStdString();

    // With only two problems nothing is cut, so there is no count line: 1 + 2 = 3 lines.
    build.problems.resize(2);
    EXPECT_EQ(refusalText(build).split(u'\n').size(), 3);
}

// ---- sources in any usual encoding, and banks with "ANSWER: X"

using larendo::platform::Course;

namespace {

// Returns the text converted to the given encoding, with a byte order mark written at the start
// only when mark is true.
QByteArray encoded(const char *utf8, QStringConverter::Encoding encoding, bool mark)
{
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(QString::fromUtf8(utf8));
}

} // namespace

// Each case writes the same source in another encoding. The build must detect that encoding and
// produce the same test file bytes every time.
TEST_F(Authoring, EveryUsualEncodingBuildsTheSameBytes)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        SourceEncoding encoding;
    } cases[] = {
        {"windows-1251", ansi(kSource), SourceEncoding::Windows1251},
        {"utf-8", QByteArray(kSource), SourceEncoding::Utf8},
        {"utf-8-with-mark", "\xEF\xBB\xBF" + QByteArray(kSource), SourceEncoding::Utf8WithMark},
        {"utf-16-le", encoded(kSource, QStringConverter::Utf16LE, true), SourceEncoding::Utf16},
        {"utf-16-be", encoded(kSource, QStringConverter::Utf16BE, true), SourceEncoding::Utf16},
        // Rare, but never built into a test of NUL characters.
        {"utf-16-le-without-mark", encoded(kSource, QStringConverter::Utf16LE, false), SourceEncoding::Utf16},
        {"utf-16-be-without-mark", encoded(kSource, QStringConverter::Utf16BE, false), SourceEncoding::Utf16},
    };
    QByteArray first;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("source.txt"), c.bytes);
        // Removing t.ini makes each case write a fresh file. Otherwise the build would meet the
        // file from the case before.
        QFile::remove(path(QStringLiteral("t.ini")));
        const AuthoringResult r = buildTest(course(), QStringLiteral("t"), QStringLiteral("source.txt"), {});
        ASSERT_EQ(r.outcome, BuildOutcome::Built) << r.build.problemText().toStdString();
        EXPECT_EQ(r.encoding, c.encoding);
        const QByteArray built = readFile(QStringLiteral("t.ini"));
        // The first case (Windows-1251) sets the reference bytes; every later case must match it
        // byte for byte.
        if (first.isEmpty())
            first = built;
        EXPECT_TRUE(built == first);
        // The success message names the encoding the source was read in.
        EXPECT_TRUE(builtText(r).contains(encodingName(c.encoding))) << builtText(r).toStdString();
    }
    // Pure ASCII is the same in every one of them.
    EXPECT_EQ(detectEncoding("Q\r\nA) a*\r\n"), SourceEncoding::Windows1251);
}

TEST(SourceText, CharactersTheCodePageLacksAreRefusedByLine)
{
    // The text has no byte order mark and reads as UTF-8, so the encoding is detected as Utf8.
    const SourceLines s = readSourceText(QByteArray("Q \xE2\x82\xAC\r\nA) \xE2\x9C\x93 ok*\r\nB) fine\r\n"));
    EXPECT_EQ(s.encoding, SourceEncoding::Utf8);
    // The problems found while reading are passed to the check, so they appear in its report with
    // their line numbers.
    larendo::quiz::BuildResult build = larendo::quiz::checkTestSource(s.lines, s.problems);
    EXPECT_FALSE(build.ok);
    // The euro sign is in Windows-1251; the check mark is not.
    EXPECT_EQ(build.problemText(),
              QStringLiteral("Строка 2: символ «✓» нельзя сохранить в файле теста (его нет в кодировке Windows-1251)"));
    // Bytes that are not UTF-8 after a UTF-8 mark are refused too, not turned into letters.
    const SourceLines broken = readSourceText(QByteArray("\xEF\xBB\xBFQ\r\nA) \xE0\xE1*\r\n"));
    // After a UTF-8 mark, bytes that are not valid UTF-8 make the check fail rather than being
    // read as code-page letters.
    EXPECT_FALSE(larendo::quiz::checkTestSource(broken.lines, broken.problems).ok);
}

TEST_F(Authoring, AnswerKeyBankBuildsTheSameTestAsItsMarkedTwin)
{
    // The marked twin uses asterisks on answers and CR LF line ends.
    const char marked[] =
        "1. Первый вопрос?\r\nA) один\r\nB) два*\r\n\r\n2. Второй вопрос?\r\nA) да*\r\nB) нет\r\nC) не знаю\r\n";
    // The bank uses LF line ends and "ANSWER:" lines instead. Answers may be written "A." or "A)",
    // and the answer letter may be lower case and follow "ANSWER:" without a space.
    const char bank[] =
        "1. Первый вопрос?\nA. один\nB. два\nANSWER: B\n\n2. Второй вопрос?\nA) да\nB) нет\nC. не знаю\nANSWER:a\n";
    writeFile(QStringLiteral("marked.txt"), ansi(marked));
    writeFile(QStringLiteral("bank.txt"), QByteArray(bank));
    ASSERT_EQ(buildTest(course(), QStringLiteral("marked"), QStringLiteral("marked.txt"), {}).outcome,
              BuildOutcome::Built);
    const AuthoringResult r = buildTest(course(), QStringLiteral("bank"), QStringLiteral("bank.txt"), {});
    ASSERT_EQ(r.outcome, BuildOutcome::Built) << r.build.problemText().toStdString();
    EXPECT_TRUE(r.answerLines);
    // Both forms must give identical file bytes: the "ANSWER:" lines only decide which answer is
    // marked.
    EXPECT_TRUE(readFile(QStringLiteral("bank.ini")) == readFile(QStringLiteral("marked.ini")));
}

TEST(SourceText, AnswerKeyBankProblemsNameTheBanksLines)
{
    struct Case {
        const char *name;
        const char *text; // UTF-8
        const char *problems;
    } cases[] = {
        {"unknown-letter", "Q\nA. a\nB. b\nANSWER: D\n",
         "Строка 1: у вопроса не отмечен правильный ответ (звездочка в конце строки ответа)\n"
         "Строка 4: «ANSWER: D» называет ответ, которого у вопроса нет"},
        {"no-letter", "Q\nA. a\nANSWER: \n",
         "Строка 1: у вопроса не отмечен правильный ответ (звездочка в конце строки ответа)\n"
         "Строка 3: после «ANSWER:» должна стоять латинская буква ответа (A–E)"},
        {"sixth-answer", "Q\nA. a\nB. b\nC. c\nD. d\nE. e\nF. f\nANSWER: A\n",
         "Строка 7: вариантов ответа может быть не больше пяти (A–E)"},
        {"no-answer-line", "Q1\nA. a\nANSWER: A\nQ2\nA. b\n",
         "Строка 4: у вопроса не отмечен правильный ответ (звездочка в конце строки ответа)"},
        {"cyrillic-letter", "Q\nА. a\nB. b\nANSWER: A\n", "Строка 2: буква ответа должна быть латинской (A–E)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SourceLines s = readSourceText(QByteArray(c.text));
        // Each text uses "ANSWER:" lines, so every case is read as a bank.
        EXPECT_TRUE(s.answerLines);
        const larendo::quiz::BuildResult build = larendo::quiz::checkTestSource(s.lines, s.problems);
        EXPECT_FALSE(build.ok);
        EXPECT_EQ(build.problemText().toStdString(), std::string(c.problems));
    }
}

TEST_F(Authoring, AnExistingFileIsAskedForAndTheMessageSaysWhatWasBuilt)
{
    writeFile(QStringLiteral("source.txt"), ansi(kSource));
    writeFile(QStringLiteral("test1.ini"), "[9]\r\nq=old\r\n");
    // Collects each path the confirmation callback is asked about.
    QStringList asked;
    AuthoringResult r =
        buildTest(course(), QStringLiteral("test1"), QStringLiteral("source.txt"), [&](const QString &file) {
            asked << file;
            return false;
        });
    EXPECT_EQ(r.outcome, BuildOutcome::Cancelled);
    // The callback is asked exactly once, with the full native path of the file that would be
    // replaced.
    EXPECT_EQ(asked, QStringList{native(path(QStringLiteral("test1.ini")))});
    // Answering false cancels the build and leaves the old bytes untouched.
    EXPECT_EQ(readFile(QStringLiteral("test1.ini")), QByteArray("[9]\r\nq=old\r\n"));

    r = buildTest(course(), QStringLiteral("test1"), QStringLiteral("source.txt"),
                  [](const QString &) { return true; });
    EXPECT_EQ(r.outcome, BuildOutcome::Built);
    // The success message gives the native path, the question count, and the encoding the source
    // was read in.
    EXPECT_EQ(builtText(r), QStringLiteral("Создание тестов успешно завершено.\nФайл: %1\nВопросов: 2\nИсходный текст "
                                           "прочитан в кодировке Windows-1251.")
                                .arg(QDir::toNativeSeparators(path(QStringLiteral("test1.ini")))));
    // A refused source asks nothing.
    writeFile(QStringLiteral("bad.txt"), "Q\r\n");
    // A refused source must never reach the overwrite question. ADD_FAILURE marks the test failed
    // if the callback runs.
    r = buildTest(course(), QStringLiteral("test1"), QStringLiteral("bad.txt"), [](const QString &) -> bool {
        ADD_FAILURE();
        return true;
    });
    EXPECT_EQ(r.outcome, BuildOutcome::Refused);
}

// Installing test 2 over an existing file saves the old content as ".bak" beside it before writing
// the new one.
TEST_F(Authoring, InstalledTestKeepsTheOneItReplaces)
{
    writeFile(QStringLiteral("built/t.ini"), "new");
    writeFile(QStringLiteral("course/Data/Tests/TEST2.ini"), "old");
    installTest(Course(path(QStringLiteral("course"))), path(QStringLiteral("built/t.ini")), 2);
    EXPECT_EQ(readFile(QStringLiteral("course/Data/Tests/TEST2.ini")), QByteArray("new"));
    EXPECT_EQ(readFile(QStringLiteral("course/Data/Tests/TEST2.ini.bak")), QByteArray("old"));
    // With no existing test3.ini the file is simply written, and no .bak appears.
    installTest(Course(path(QStringLiteral("course"))), path(QStringLiteral("built/t.ini")), 3); // nothing to keep
    EXPECT_EQ(readFile(QStringLiteral("course/Data/Tests/test3.ini")), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("course/Data/Tests/test3.ini.bak"))));
    // A course folder that does not exist raises an error naming the target test file.
    EXPECT_TRUE(messageOf([&] {
                    installTest(Course(path(QStringLiteral("nocourse"))), path(QStringLiteral("built/t.ini")), 1);
                }).contains(QStringLiteral("test1.ini")));
}

// Opening writes the stored test back as source text: each question is followed by a "********"
// line, with no blank line between questions, and CR LF line ends. Building that text again gives
// the original bytes.
TEST_F(Authoring, OpenedTestBuildsBackToTheSameFile)
{
    writeFile(QStringLiteral("source.txt"), ansi(kSource));
    ASSERT_EQ(buildTest(course(), QStringLiteral("a"), QStringLiteral("source.txt"), {}).outcome, BuildOutcome::Built);
    const OpenedTest opened = writeSourceOfTest(course(), QStringLiteral("a.ini"), QStringLiteral("back.txt"));
    EXPECT_EQ(opened.questionCount, 2);
    EXPECT_TRUE(opened.notes.isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("back.txt")), ansi("1. Первый вопрос?\r\nA) один\r\nB) два*\r\n********\r\n2. "
                                                         "Второй вопрос?\r\nA) да*\r\nB) нет\r\n********\r\n"));
    ASSERT_EQ(buildTest(course(), QStringLiteral("b"), QStringLiteral("back.txt"), {}).outcome, BuildOutcome::Built);
    EXPECT_TRUE(readFile(QStringLiteral("b.ini")) == readFile(QStringLiteral("a.ini")));
    // A file that is not a test raises an error, and no output file is created.
    EXPECT_TRUE(messageOf([&] {
                    writeSourceOfTest(course(), QStringLiteral("source.txt"), QStringLiteral("x.txt"));
                }).contains(QStringLiteral("не является файлом теста")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("x.txt"))));
}

// A stored question holding bytes the source text cannot keep: each becomes a
// blank with a note, and the text builds again; bytes that would make the
// text read as UTF-8 are kept by writing it as UTF-8 with a mark.
TEST_F(Authoring, OpenedTestNotesEveryByteItCannotKeep)
{
    // Turns plain bytes into the form a stored value takes in a test file.
    const auto stored = [](const QByteArray &plain) { return larendo::access::encode(plain); };
    struct Case {
        const char *name;
        QByteArray question; // as stored, decoded
        QByteArray built;    // the question after opening and building again
        const char *note;    // "" for none
        bool utf8;           // the text written as UTF-8 with a mark
    } cases[] = {
        {"nul", QByteArray("Q\0x?", 4), "Q x?", "Вопрос 1: байт 0x00", false},
        {"unstorable", "Q\x0Bx?", "Q x?", "Вопрос 1: байт 0x0b", false},
        {"reads-as-utf8", "\xD0\xB0?", "\xD0\xB0?", "", true},
        {"utf8-with-a-byte-the-code-page-lacks", "x\xC2\x98?", "x\xC2\x98?", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A minimal test file built by hand: an [inf] section giving the question count, then one
        // question with two answers and answer 1 marked.
        writeFile(QStringLiteral("t.ini"), "[inf]\r\nvsego=" + stored("1") + "\r\n[1]\r\nq=" + stored(c.question)
                                               + "\r\na1=" + stored("A) one") + "\r\na2=" + stored("B) two")
                                               + "\r\nap=" + stored("1") + "\r\n");
        const OpenedTest opened = writeSourceOfTest(course(), QStringLiteral("t.ini"), QStringLiteral("back.txt"));
        EXPECT_TRUE(opened.notes.join(u' ').contains(QString::fromUtf8(c.note)))
            << opened.notes.join(u' ').toStdString();
        // !*c.note is true only for the "" rows, so notes must be empty exactly when no note is
        // expected.
        EXPECT_EQ(opened.notes.isEmpty(), !*c.note);
        // Only the rows whose question bytes read as UTF-8 are written with the UTF-8 mark.
        EXPECT_EQ(readFile(QStringLiteral("back.txt")).startsWith("\xEF\xBB\xBF"), c.utf8);
        const AuthoringResult r = buildTest(course(), QStringLiteral("b"), QStringLiteral("back.txt"), {});
        ASSERT_EQ(r.outcome, BuildOutcome::Built) << r.build.problemText().toStdString();
        // sourceTextOf reads the rebuilt file as lines. The question comes first, then the answers
        // with the marked one starred, then the separator.
        const larendo::quiz::SourceText again = larendo::quiz::sourceTextOf(readFile(QStringLiteral("b.ini")));
        ASSERT_FALSE(again.lines.isEmpty());
        EXPECT_EQ(again.lines.front(), QByteArray(c.built));
        EXPECT_EQ(again.lines.mid(1), QList<QByteArray>({"A) one*", "B) two", "********"}));
    }
}

TEST_F(Authoring, TheTestsSettingsAreCheckedBuiltInAndKeptByOpening)
{
    writeFile(QStringLiteral("source.txt"), ansi(kSource));
    // The values are positional in SettingsInput's member order; "1" and "20" are the draw and
    // minutes fields checked after opening.
    const larendo::quiz::SettingsInput typed{true, true, QStringLiteral("1"), QStringLiteral("20"),
                                             larendo::quiz::Review::Wrong};
    ASSERT_EQ(buildTest(course(), QStringLiteral("a"), QStringLiteral("source.txt"), {}, typed).outcome,
              BuildOutcome::Built);
    const OpenedTest opened = writeSourceOfTest(course(), QStringLiteral("a.ini"), QStringLiteral("back.txt"));
    // Opening a test also returns its settings, and settingsInputOf turns them back into typed
    // form.
    EXPECT_EQ(settingsInputOf(opened.settings).draw, QStringLiteral("1"));
    EXPECT_EQ(settingsInputOf(opened.settings).minutes, QStringLiteral("20"));
    ASSERT_EQ(buildTest(course(), QStringLiteral("b"), QStringLiteral("back.txt"), {}, settingsInputOf(opened.settings))
                  .outcome,
              BuildOutcome::Built);
    // Rebuilding with the recovered settings reproduces the file exactly.
    EXPECT_TRUE(readFile(QStringLiteral("b.ini")) == readFile(QStringLiteral("a.ini")));
    // Three questions asked of a test of two: refused, the file stays as it was.
    const QByteArray before = readFile(QStringLiteral("a.ini"));
    // Asking to draw 3 questions from a two-question test fails with BadSettings before anything
    // is written, so a.ini keeps its earlier bytes.
    const AuthoringResult r = buildTest(course(), QStringLiteral("a"), QStringLiteral("source.txt"), {},
                                        {false, false, QStringLiteral("3"), QString(), {}});
    EXPECT_EQ(r.outcome, BuildOutcome::BadSettings);
    EXPECT_TRUE(r.settingsProblem.contains(QStringLiteral("всего 2"))) << r.settingsProblem.toStdString();
    EXPECT_EQ(readFile(QStringLiteral("a.ini")), before);
}

// ---- the grade sheet

class Sheet : public InTempDir {
protected:
    // Registers a user: a password and one grade per test key, numbered from 1. A nullptr grade
    // writes nothing for that key but still advances k, so later grades keep their test numbers.
    void user(const char *utf8Section, std::initializer_list<const char *> grades)
    {
        const QByteArray section = ansi(utf8Section);
        larendo::access::writeEncodedValue(section, "password", "pw", data(larendo::access::kUserRegistryFile));
        int k = 1;
        for (const char *g : grades) {
            if (g)
                larendo::access::writeEncodedValue(section, larendo::access::testKey(k), g,
                                                   data(larendo::access::kUserRegistryFile));
            ++k;
        }
    }
};

// Rows follow the users list, and each row shows the name as the list spells it, while registry
// sections are matched ignoring letter case. "Нет Записи" has no section and gets no row.
// "Новичок" is registered but absent from the list, yet still gets a row after the listed users.
TEST_F(Sheet, EveryRegisteredUserHasARowAndTheSheetNeverStops)
{
    // The list's letter case differs from the sections' for two of them; one
    // line names nobody (a removal cut short), one user has lost the line.
    writeFile(QStringLiteral("users"), ansi("Иванов\r\nпетров\r\nСидоров\r\nНет Записи\r\nKim\r\n"));
    user("Иванов", {"5", "4", "0"});
    // 258 is taken by its low eight bits: 258 − 256 = 2.
    user("Петров", {"3", "x", "258"}); // a grade counts by its low eight bits, as every reader takes it
    user("сидоров", {"4", nullptr, "9"});
    user("Kim", {"1", "0", "0"});
    user("Новичок", {"1", "0", "0"}); // registered, test 1 never taken
    // Kim's test1 run appears in the log, so Kim's stored 1 counts as a grade. Новичок has no run
    // in the log, so his 1 is shown as not taken.
    writeFile(QStringLiteral("log.txt"), "Kim | 09:00:00 | 01.02.2026 | test1 | 1\r\n");
    const GradeSheet sheet = loadGradeSheet(course(), {1, 2, 3}, "log.txt");
    ASSERT_EQ(sheet.rows.size(), 5);
    EXPECT_EQ(sheet.rows[0].name, QStringLiteral("Иванов"));
    EXPECT_EQ(sheet.rows[0].grades, (QList<int>{5, 4, kNotTaken}));
    EXPECT_TRUE(sheet.rows[0].problem.isEmpty());
    EXPECT_EQ(sheet.rows[1].name, QStringLiteral("петров"));
    // A grade that is not a number becomes kUnreadable, and the row's problem text says which test
    // it was.
    EXPECT_EQ(sheet.rows[1].grades, (QList<int>{3, kUnreadable, 2}));
    EXPECT_EQ(sheet.rows[1].problem, QStringLiteral("оценка test2 «x» не является числом"));
    // A missing key and a grade outside 0 to 5 are both kUnreadable, and the two reasons are
    // joined with "; ".
    EXPECT_EQ(sheet.rows[2].grades, (QList<int>{4, kUnreadable, kUnreadable}));
    EXPECT_EQ(sheet.rows[2].problem, QStringLiteral("нет оценки test2; оценка test3 равна 9, а должна быть от 0 до 5"));
    EXPECT_EQ(sheet.rows[3].grades, (QList<int>{1, kNotTaken, kNotTaken})); // Kim's run is in the log
    EXPECT_EQ(sheet.rows[4].name, QStringLiteral("Новичок"));
    EXPECT_EQ(sheet.rows[4].grades, (QList<int>{kNotTaken, kNotTaken, kNotTaken}));
    EXPECT_TRUE(sheet.note.isEmpty());
    // Means over the graded cells only: a test never taken is left out.
    ASSERT_EQ(sheet.means.size(), 3);
    // Test 1: (5 + 3 + 4 + 1) / 4 = 3.25. Test 2 has only Иванов's 4, and test 3 only петров's 2;
    // unreadable and not-taken cells are left out.
    EXPECT_DOUBLE_EQ(*sheet.means[0], 13.0 / 4);
    EXPECT_DOUBLE_EQ(*sheet.means[1], 4.0);
    EXPECT_DOUBLE_EQ(*sheet.means[2], 2.0);

    const QByteArray csv = gradeSheetCsv(sheet);
    // The CSV starts with the UTF-8 mark and separates cells with ';'. Not-taken cells show "—",
    // unreadable ones "?", and means use a decimal comma. The note that contains ';' is quoted so
    // it stays in one cell.
    EXPECT_EQ(csv,
              QByteArray("\xEF\xBB\xBF")
                  + QStringLiteral("Пользователь;Тест №1;Тест №2;Тест №3;Примечание\r\n"
                                   "Иванов;5;4;—;\r\n"
                                   "петров;3;?;2;оценка test2 «x» не является числом\r\n"
                                   "Сидоров;4;?;?;нет оценки test2; оценка test3 равна 9, а должна быть от 0 до 5\r\n"
                                   "Kim;1;—;—;\r\n"
                                   "Новичок;—;—;—;\r\n"
                                   "Средний балл;3,25;4,00;2,00;\r\n")
                        .toUtf8()
                        .replace("нет оценки test2; оценка test3 равна 9, а должна быть от 0 до 5",
                                 "\"нет оценки test2; оценка test3 равна 9, а должна быть от 0 до 5\""));
    EXPECT_TRUE(gradeSheetHtml(sheet, QDateTime()).contains(QStringLiteral("<td align=\"center\">—</td>")));

    // A log that cannot be read: test 1's 1 shows as stored, and the sheet says so once.
    const GradeSheet unknown = loadGradeSheet(course(), {1, 2, 3}, "nofolder\\log.txt");
    EXPECT_EQ(unknown.rows[4].grades[0], 1);
    EXPECT_EQ(
        unknown.note,
        QStringLiteral("Журнал тестов не прочитан: оценка 1 за тест №1 может означать, что тест ещё не пройден."));
    // The note becomes the CSV's last line and appears once in the HTML.
    EXPECT_TRUE(gradeSheetCsv(unknown).endsWith(unknown.note.toUtf8() + "\r\n"));
    EXPECT_EQ(gradeSheetHtml(unknown, QDateTime()).count(unknown.note), 1);
}

// A grade that came from a run cut short and finished at the next sign-in is
// said in the row; a later run that ended as usual takes the note away.
TEST_F(Sheet, AGradeOfARunCutShortIsSaid)
{
    writeFile(QStringLiteral("users"), ansi("Иванов\r\nПетров\r\n"));
    user("Иванов", {"2", "3"});
    user("Петров", {"4", "5"});
    // Builds one "begun" line of the run journal for a two-question run.
    const auto begun = [](const char *token, const char *user, const char *test) {
        larendo::quiz::StartedRun run;
        run.token = token;
        run.user = ansi(user);
        run.testName = test;
        run.begun = QDateTime(QDate(2026, 3, 9), QTime(10, 0));
        run.asked = {1, 2};
        return larendo::quiz::begunLine(run) + "\r\n";
    };
    using larendo::quiz::endedLine;
    // The journal sits beside the log as "log.txt.runs". Иванов's run a on test1 ended with true
    // and gives the row its note. Петров's run c also ended with true, but his later run d on the
    // same test ended with false, so his row has no note.
    writeFile(QStringLiteral("log.txt.runs"), begun("a", "Иванов", "test1") + endedLine("a", true) + "\r\n"
                                                  + begun("b", "иванов", "test2") + endedLine("b", false) + "\r\n"
                                                  + begun("c", "Петров", "test1") + endedLine("c", true) + "\r\n"
                                                  + begun("d", "Петров", "test1") + endedLine("d", false) + "\r\n");
    const GradeSheet sheet = loadGradeSheet(course(), {1, 2}, "log.txt");
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(sheet.rows[0].problem, QStringLiteral("Тест №1: последняя попытка прервана и завершена при входе, "
                                                    "вопросы без ответа засчитаны как неверные"));
    EXPECT_EQ(sheet.rows[1].problem, QString());
}

TEST(SheetCsv, FieldsASpreadsheetWouldMisreadAreGuarded)
{
    GradeSheet sheet;
    sheet.tests = {1};
    // Rows are {name, grades, problem}, and grade 0 prints as "—".
    sheet.rows = {{QStringLiteral("=HYPERLINK(\"x\")"), {5}, {}},
                  {QStringLiteral("a;b"), {0}, {}},
                  {QStringLiteral("-1"), {0}, {}}};
    sheet.means = {5.0};
    // mid(3) skips the three-byte UTF-8 mark before splitting into lines.
    const QStringList lines = QString::fromUtf8(gradeSheetCsv(sheet).mid(3)).split(QStringLiteral("\r\n"));
    // A name starting with '=' gets a leading apostrophe; the quotes inside are doubled and the
    // whole cell is quoted.
    EXPECT_EQ(lines[1], QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\";5;"));
    EXPECT_EQ(lines[2], QStringLiteral("\"a;b\";—;"));
    // A name starting with '-' gets the apostrophe too, but needs no quotes.
    EXPECT_EQ(lines[3], QStringLiteral("'-1;—;"));
    // The printed page shows a name as typed, never as markup.
    sheet.rows[1].name = QStringLiteral("<b>Ли</b>");
    const QString html = gradeSheetHtml(sheet, QDateTime(QDate(2026, 12, 11), QTime(9, 5)));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;Ли&lt;/b&gt;"))) << html.toStdString();
    // The print date uses dd.MM.yyyy followed by "в hh:mm".
    EXPECT_TRUE(html.contains(QStringLiteral("11.12.2026 в 09:05"))) << html.toStdString();
    // No users: the header and the empty means.
    EXPECT_EQ(gradeSheetCsv({{1, 2}, {}, {std::nullopt, std::nullopt}, {}}),
              QByteArray("\xEF\xBB\xBF")
                  + QStringLiteral("Пользователь;Тест №1;Тест №2;Примечание\r\nСредний балл;;;\r\n").toUtf8());
}

TEST_F(Sheet, EmptyOrMissingUserListGivesAnEmptySheet)
{
    // No users file at all gives no rows, and nothing is raised.
    EXPECT_TRUE(loadGradeSheet(course(), {1, 2}, "log.txt").rows.isEmpty());
    writeFile(QStringLiteral("users"), "\r\n");
    const GradeSheet sheet = loadGradeSheet(course(), {1, 2}, "log.txt");
    EXPECT_TRUE(sheet.rows.isEmpty());
    // With no rows there is nothing to average, so each mean is empty.
    EXPECT_FALSE(sheet.means[0].has_value());
}

TEST_F(Sheet, UnreadableRegistryIsNamedInEveryRow)
{
    writeFile(QStringLiteral("users"), "a\r\nb\r\n");
    // Making a directory at the registry path makes the registry unreadable, while the users list
    // can still be read.
    QDir().mkpath(data(larendo::access::kUserRegistryFile));
    const GradeSheet sheet = loadGradeSheet(course(), {1}, "log.txt");
    ASSERT_EQ(sheet.rows.size(), 2);
    for (const GradeRow &row : sheet.rows) {
        // Every listed user still gets a row, with each grade kUnreadable and a problem naming the
        // registry file.
        EXPECT_EQ(row.grades, QList<int>{kUnreadable});
        EXPECT_TRUE(row.problem.contains(QStringLiteral("users.ini"))) << row.problem.toStdString();
    }
}

// ---- the settings' log path

TEST_F(TestLog, LogPathThatCannotBeWrittenIsNamed)
{
    QDir().mkpath(path(QStringLiteral("data")));
    writeFile(QStringLiteral("data/otchet.txt"), "");
    // An existing file, a new file in an existing folder, and an absolute path all give no
    // problem.
    EXPECT_EQ(logPathProblem(course(), "data\\otchet.txt"), QString());
    EXPECT_EQ(logPathProblem(course(), "data\\new.txt"), QString());
    EXPECT_EQ(logPathProblem(course(), path(QStringLiteral("abs.txt")).toLocal8Bit()), QString());
    // A missing folder is reported as not existing. A folder, including the empty path that
    // resolves to the course folder itself, is reported as a folder.
    const std::pair<const char *, const char *> bad[] = {
        {"nofolder\\otchet.txt", "не существует"},
        {"data", "это папка"},
        {"", "это папка"},
    };
    for (const auto &[logPath, reason] : bad) {
        SCOPED_TRACE(logPath);
        const QString problem = logPathProblem(course(), logPath);
        EXPECT_TRUE(problem.contains(QString::fromUtf8(reason))) << problem.toStdString();
        // The message names the path resolved by course().path, with native separators.
        EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(course().path(QByteArray(logPath)))))
            << problem.toStdString();
    }
}
