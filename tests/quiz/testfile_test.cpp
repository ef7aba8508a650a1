/*
 * Checks how question sources become encoded test files, how those files turn back into source
 * text, and how a file is read for a run. buildTestFile takes source lines and a target file. It
 * either writes sections "1" to "n" (each with q, a1 to a5 and ap) plus inf/vsego, or it returns
 * numbered problems and leaves the file untouched. sourceTextOf rebuilds lines and notes from a
 * file's bytes, and readTest loads a Test or a problem text. The helpers in the anonymous
 * namespace read the written keys back one by one, so every expectation compares decoded bytes.
 */
#include "quiz/test.h"
#include "quiz/testfile.h"

#include "access/cipher.h"
#include "platform/error.h"
#include "platform/textfile.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>

#include <map>
#include <vector>

using namespace larendo::quiz;
using larendo::access::readEncodedValueIfPresent;
using larendo::access::writeEncodedValue;

namespace {

// Written through data(kFile) and read back through path and readFile as "t.ini", so the tests
// treat both names as one file in the fixture's folder.
const char *const kFile = "\\t.ini";

// The lines of a UTF-8 text as the source reader gives them.
QList<QByteArray> source(const char *utf8) { return larendo::platform::splitLines(ansi(utf8)); }

// q, a1 ... a5, ap of a section, decoded; "-" stands for a key that is missing.
using Section = std::vector<QByteArray>;

// Reads the seven keys in a fixed order and puts "-" for an absent key. An empty value written by
// the builder therefore stays "" and is not mistaken for a missing key, as the expected a2 to a5
// of one-answer questions show.
Section sectionOf(const QString &file, const QByteArray &name)
{
    Section values;
    for (const char *key : {"q", "a1", "a2", "a3", "a4", "a5", "ap"})
        values.push_back(readEncodedValueIfPresent(name, key, file).value_or("-"));
    return values;
}

// Every numbered section from "1" up to the first missing one.
std::vector<Section> questionsOf(const QString &file)
{
    std::vector<Section> all;
    // The count stops at the first number whose q is absent. Sections left over from an older file
    // would be counted too, so callers must start from an empty file when they use this.
    for (int n = 1; readEncodedValueIfPresent(QByteArray::number(n), "q", file); ++n)
        all.push_back(sectionOf(file, QByteArray::number(n)));
    return all;
}

// Converts each UTF-8 expectation with ansi, so it equals the bytes the decoder returns.
Section S(std::initializer_list<const char *> utf8)
{
    Section s;
    for (const char *v : utf8)
        s.push_back(ansi(v));
    return s;
}

} // namespace

class Production : public InTempDir {};

// In the expected sections, a marked answer loses its star and gains a trailing blank, and ap
// holds the marked letter's position from 1. For example "C) три*" is stored as "C) три " with ap
// "3".
TEST_F(Production, SourceTextsYieldTheirSections)
{
    struct Case {
        const char *name;
        const char *text;
        std::vector<Section> sections;
    };
    // The cases show which lines count as answers: only an upper-case A to E at the very start
    // followed by ")". A line of exactly eight asterisks or a blank line separates questions;
    // seven or nine asterisks make a question. A question line that starts with a letter and ends
    // in "*" names that answer and keeps its star.
    const Case cases[] = {
        {"marked-answer-ends-in-a-blank",
         "1. Вопрос?\r\nA) один\r\nB) два\r\nC) три*\r\nD) четыре\r\nE) пять\r\n********\r\n",
         {S({"1. Вопрос?", "A) один", "B) два", "C) три ", "D) четыре", "E) пять", "3"})}},
        {"lower-case-or-blank-before-letter-is-a-question",
         "Q1\r\nA) a*\r\na) x\r\nB) b*\r\n A) y\r\nC) c*\r\n",
         {S({"Q1", "A) a ", "", "", "", "", "1"}), S({"a) x", "", "B) b ", "", "", "", "2"}),
          S({" A) y", "", "", "C) c ", "", "", "3"})}},
        {"star-then-blank-does-not-mark", "Q\r\nA) a*\r\nB) b* \r\n", {S({"Q", "A) a ", "B) b* ", "", "", "", "1"})}},
        {"seven-and-nine-asterisks-are-questions",
         "Q\r\nA) a*\r\n*******\r\nB) b*\r\n*********\r\nC) c*\r\n",
         {S({"Q", "A) a ", "", "", "", "", "1"}), S({"*******", "", "B) b ", "", "", "", "2"}),
          S({"*********", "", "", "C) c ", "", "", "3"})}},
        {"two-marks-the-later-wins", "Q\r\nA) a*\r\nB) b*\r\n", {S({"Q", "A) a ", "B) b ", "", "", "", "2"})}},
        {"question-line-mark-keeps-its-star",
         "B что верно?*\r\nA) a\r\nB) b\r\n",
         {S({"B что верно?*", "A) a", "B) b", "", "", "", "2"})}},
        // Nothing carries over from the question before: its D) and E) and its mark stay behind.
        {"each-question-starts-fresh",
         "Q1\r\nA) a\r\nB) b\r\nC) c\r\nD) d*\r\nE) e\r\n\r\nQ2\r\nA) x*\r\nB) y\r\n",
         {S({"Q1", "A) a", "B) b", "C) c", "D) d ", "E) e", "4"}), S({"Q2", "A) x ", "B) y", "", "", "", "1"})}},
        {"blank-lines-and-separators-anywhere",
         "\r\n********\r\nQ\r\n\r\nA) a*\r\n********\r\n\r\n",
         {S({"Q", "A) a ", "", "", "", "", "1"})}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The builder keeps keys it does not write, so without this removal the sections of an
        // earlier case would stay in the file and questionsOf would count them.
        QFile::remove(path(QStringLiteral("t.ini")));
        const BuildResult result = buildTestFile(source(c.text), data(kFile));
        // problemText is streamed so that a refused source shows its line-numbered reasons.
        ASSERT_TRUE(result.ok) << result.problemText().toStdString();
        EXPECT_EQ(result.questionCount, static_cast<int>(c.sections.size()));
        EXPECT_EQ(questionsOf(data(kFile)), c.sections);
        // Every question is asked.
        EXPECT_EQ(readEncodedValueIfPresent("inf", "vsego", data(kFile)), QByteArray::number(c.sections.size()));
    }
}

// Every faulty source must come back with ok false, the exact problem text, and the old file byte
// for byte.
TEST_F(Production, RefusesAFaultySourceByLineAndWritesNothing)
{
    struct Case {
        const char *name;
        QByteArray text;
        const char *problems; // UTF-8
    };
    const Case cases[] = {
        {"question-without-answers", ansi("Q1\r\nA) a*\r\nQ2\r\n********\r\nQ3\r\nB) b*\r\n"),
         "Строка 3: у вопроса нет ни одного варианта ответа"},
        {"question-without-mark", ansi("Q1\r\nA) a\r\nB) b\r\n"),
         "Строка 1: у вопроса не отмечен правильный ответ (звездочка в конце строки ответа)"},
        {"answer-before-the-first-question", ansi("\r\nA) a*\r\nQ\r\nB) b*\r\n"),
         "Строка 2: вариант ответа стоит до первого вопроса"},
        {"marked-answer-the-question-lacks", ansi("D вопрос*\r\nA) a\r\n"),
         "Строка 1: отмечен ответ D), которого у вопроса нет"},
        // 0x0B encodes to LF: it cannot stay on its line of the file.
        {"unstorable-byte", ansi("Q\r\nA) a*\r\nB) b\x0b\r\n"),
         "Строка 3: строка содержит символ, который нельзя сохранить в файле теста"},
        {"no-question-at-all", ansi("\r\n********\r\n"), "В тексте нет ни одного вопроса"},
        // Typed in the Russian layout: only the hint, no problem that follows from it.
        {"cyrillic-look-alike-letters", ansi("Q1\r\nA) a\r\nВ) b*\r\nС) c\r\nQ2\r\nА) x\r\nB) y*\r\nЕ) z\r\n"),
         "Строка 3: буква ответа должна быть латинской (A–E)\n"
         "Строка 4: буква ответа должна быть латинской (A–E)\n"
         "Строка 6: буква ответа должна быть латинской (A–E)\n"
         "Строка 8: буква ответа должна быть латинской (A–E)"},
        {"several-listed-in-line-order", ansi("A) x\r\nQ1\r\nQ2\r\nA) a\r\n"),
         "Строка 1: вариант ответа стоит до первого вопроса\n"
         "Строка 2: у вопроса нет ни одного варианта ответа\n"
         "Строка 3: у вопроса не отмечен правильный ответ (звездочка в конце строки ответа)"},
    };
    // Pre-existing content that a refused build must leave exactly as it was.
    const QByteArray before = "[1]\r\nq=old\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the same content before each case, so a write by an earlier case cannot hide
        // here.
        writeFile(QStringLiteral("t.ini"), before);
        const BuildResult result = buildTestFile(larendo::platform::splitLines(c.text), data(kFile));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.problemText().toStdString(), std::string(c.problems));
        EXPECT_EQ(readFile(QStringLiteral("t.ini")), before);
    }
}

// The old file holds three questions and vsego 3. The new build writes only section 1's keys and
// vsego 1, and the note key and sections 2, 3 and other survive. With vsego 1 the leftover
// sections are never asked.
TEST_F(Production, ReplacesWrittenKeysAndKeepsEverythingElse)
{
    // A longer test built before, and a section of another kind.
    writeFile(QStringLiteral("t.ini"),
              "[1]\r\nq=old\r\nnote=keep\r\n[2]\r\nq=x\r\n[3]\r\nq=y\r\n[inf]\r\nvsego=3\r\n[other]\r\nk=v\r\n");
    const BuildResult result = buildTestFile(source("New\r\nA) a*\r\n"), data(kFile));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(sectionOf(data(kFile), "1"), S({"New", "A) a ", "", "", "", "", "1"}));
    EXPECT_EQ(readEncodedValueIfPresent("inf", "vsego", data(kFile)), QByteArray("1"));
    const QByteArray after = readFile(QStringLiteral("t.ini"));
    for (const char *kept : {"note=keep\r\n", "[2]\r\nq=x\r\n[3]\r\nq=y\r\n", "[other]\r\nk=v\r\n"})
        EXPECT_TRUE(after.contains(kept)) << kept;
}

// The target folder does not exist, so the write fails and the builder must throw a PlatformError
// rather than return a result.
TEST_F(Production, FailedWriteRaisesThePlatformError)
{
    try {
        buildTestFile(source("Q\r\nA) a*\r\n"), data("\\missing\\t.ini"));
        // Reached only when buildTestFile returned normally.
        FAIL() << "no error";
    } catch (const larendo::platform::PlatformError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Unable to write to "))) << e.message().toStdString();
    }
}

// The bundled course's test files are exactly what their sources build.
TEST_F(Production, BundledCourseTestsAreBuiltFromTheirSources)
{
    // LARENDO_SOURCE_DIR comes from the build and points at the checked-in sources and course
    // data.
    const QString root = QStringLiteral(LARENDO_SOURCE_DIR);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const QString name = QStringLiteral("test%1").arg(n);
        const QList<QByteArray> lines = larendo::platform::splitLines(
            larendo::platform::readWholeFile(root + QStringLiteral("/testsrc/") + name + QStringLiteral(".txt")));
        const BuildResult result = buildTestFile(lines, path(name + QStringLiteral(".ini")));
        ASSERT_TRUE(result.ok) << result.problemText().toStdString();
        // A lower bound on questions guards against a source that splits into far fewer questions
        // than it holds.
        EXPECT_GE(result.questionCount, 10);
        QFile committed(root + QStringLiteral("/course/data/tests/") + name + QStringLiteral(".ini"));
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
        // A byte comparison: any change to the builder's output format fails here until the course
        // files are rebuilt.
        EXPECT_TRUE(committed.readAll() == readFile(name + QStringLiteral(".ini")))
            << "rebuild the course tests with tools/buildtests";
    }
}

// A test file turned back into text builds the same file again.
TEST_F(Production, BundledTestsGoBackToTextAndBuildTheSameBytes)
{
    // A round trip: committed bytes go to text with no notes, then are built again into the same
    // bytes.
    const QString root = QStringLiteral(LARENDO_SOURCE_DIR);
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        QFile committed(root + QStringLiteral("/course/data/tests/test%1.ini").arg(n));
        ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
        const QByteArray original = committed.readAll();
        const SourceText text = sourceTextOf(original);
        EXPECT_TRUE(text.notes.isEmpty()) << text.notes.join(u'\n').toStdString();
        EXPECT_GE(text.questionCount, 10);
        QFile::remove(path(QStringLiteral("t.ini")));
        // Removing t.ini first means the rebuilt bytes come only from the text, not from old keys.
        ASSERT_TRUE(buildTestFile(text.lines, data(kFile)).ok);
        EXPECT_TRUE(readFile(QStringLiteral("t.ini")) == original);
    }
}

// Each case writes section 1 by hand and checks the recovered lines (joined by "|" and ending in a
// separator) and the note. A mark with no trailing blank is read as marked without a note. For
// example ap 4 with only a1 gives no star and the note that no correct answer is given.
TEST_F(Production, TextOfATestNotBuiltHereSaysWhatWillChange)
{
    // Values as a hand-made or older file may hold them.
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> keys; // section 1, UTF-8 plain values
        const char *lines;                                       // the text, lines joined by "|"
        const char *note;                                        // in the notes; "" for none
    } cases[] = {
        {"answers-without-letters",
         {{"q", "Q"}, {"a1", "да"}, {"a2", "нет"}, {"ap", "2"}},
         "Q|A) да|B) нет*|********",
         "к ответу добавлена буква A)"},
        {"mark-without-blank", {{"q", "Q"}, {"a1", "A) x"}, {"ap", "1"}}, "Q|A) x*|********", ""},
        {"no-correct-answer",
         {{"q", "Q"}, {"a1", "A) x"}, {"ap", "4"}},
         "Q|A) x|********",
         "правильный ответ не указан"},
        {"question-like-an-answer",
         {{"q", "A) Q"}, {"a1", "A) x "}, {"ap", "1"}},
         "A) Q|A) x*|********",
         "вопрос начинается как вариант ответа"},
        {"empty-question", {{"a1", "A) x "}, {"ap", "1"}}, "|A) x*|********", "вопрос пуст"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path(QStringLiteral("t.ini")));
        // Writing vsego first creates the file with a valid total of 1 for sourceTextOf to accept.
        writeEncodedValue("inf", "vsego", "1", data(kFile));
        for (const auto &[key, value] : c.keys)
            writeEncodedValue("1", key, ansi(value), data(kFile));
        const SourceText text = sourceTextOf(readFile(QStringLiteral("t.ini")));
        EXPECT_EQ(text.lines.join('|'), ansi(c.lines));
        // An empty note in the table requires no notes at all; otherwise the joined notes must
        // contain it.
        EXPECT_EQ(text.notes.isEmpty(), std::string(c.note).empty()) << text.notes.join(u' ').toStdString();
        if (!text.notes.isEmpty()) {
            EXPECT_TRUE(text.notes.join(u' ').contains(QString::fromUtf8(c.note)))
                << text.notes.join(u' ').toStdString();
        }
    }
    // Not a test at all.
    EXPECT_TRUE(messageOf([] { sourceTextOf("[1]\r\nq=x\r\n"); }).contains(QStringLiteral("vsego")));
    EXPECT_EQ(messageOf([] { sourceTextOf("[inf]\r\nvsego=s\r\n"); }),
              QStringLiteral("'x' is not a valid integer value"));
    EXPECT_TRUE(messageOf([] { sourceTextOf("[inf]\r\nvsego=;\r\n"); }).contains(QStringLiteral("равно 0")));
}

class Reading : public InTempDir {};

// readTest takes the path and the test's name; question numbers start at 1.
TEST_F(Reading, ATestIsReadWholeOnce)
{
    QDir(dir()).mkpath(QStringLiteral("data/tests"));
    ASSERT_TRUE(buildTestFile(source("Q1\r\nA) a\r\nB) b*\r\nQ2\r\nA) c*\r\n"), data("\\data\\tests\\Test1.ini")).ok);
    // The file's name in another letter case serves the test.
    const TestRead read = readTest(data("\\data\\tests\\test1.ini"), "test1");
    ASSERT_TRUE(read.test) << read.problem.toStdString();
    const larendo::quiz::Test &t = *read.test;
    EXPECT_EQ(t.name, QByteArray("test1"));
    EXPECT_EQ(t.total(), 2);
    EXPECT_EQ(t.question(2).text, QByteArray("Q2"));
    // The marked answer keeps its trailing blank, and answer slots the source never filled read as
    // empty.
    EXPECT_EQ(t.question(2).answers[0], QByteArray("A) c "));
    EXPECT_EQ(t.question(2).answers[1], QByteArray());
    EXPECT_EQ(t.question(1).correct, 2);
    EXPECT_EQ(t.question(2).correct, 1);
}

// A missing file is reported with its native full path. Every other problem gets the prefix naming
// the file.
TEST_F(Reading, ARunBeginsOnlyWithAFileAndAPositiveWholeTotal)
{
    struct Case {
        const char *name;
        const char *vsego; // nullptr: key missing
        const char *problem;
    };
    const Case cases[] = {
        {"missing-total", nullptr, "не указано число вопросов (раздел inf, ключ vsego)"},
        {"not-an-integer", "x", "число вопросов не является целым числом"},
        {"zero", "0", "число вопросов равно 0, а должно быть не меньше 1"},
        {"negative", "-2", "число вопросов равно -2, а должно быть не меньше 1"},
        {"more-than-the-file-holds", "3", "указано вопросов: 3, а вопроса 2 в нём нет"},
    };
    const QString file = data("\\t.ini");
    const QString full = native(path(QStringLiteral("t.ini")));
    EXPECT_EQ(readTest(file, "t").problem, QStringLiteral("Файл теста \"%1\" не найден").arg(full));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An empty file and then only section 1 with q, so a total of 3 fails at the first absent
        // section, 2.
        writeFile(QStringLiteral("t.ini"), "");
        writeEncodedValue("1", "q", "Q", file);
        if (c.vsego)
            writeEncodedValue("inf", "vsego", c.vsego, file);
        const TestRead read = readTest(file, "t");
        EXPECT_FALSE(read.test);
        EXPECT_EQ(read.problem, QStringLiteral("В файле теста \"%1\" %2").arg(full, QString::fromUtf8(c.problem)));
    }
}

// A student meets this box: it names the test as the menu does, the file, the key, and who can mend it.
TEST_F(Reading, ABadSettingNamesTheTestAndWhatToDo)
{
    // shuffleq 7 is an invalid setting. The message names the test as "Тестирование №3", which is
    // derived from "test3".
    const QString file = data("\\test3.ini");
    writeFile(QStringLiteral("test3.ini"), "");
    writeEncodedValue("inf", "vsego", "1", file);
    writeEncodedValue("1", "q", "Q", file);
    writeEncodedValue("inf", "shuffleq", "7", file);
    const TestRead read = readTest(file, "test3");
    EXPECT_FALSE(read.test);
    EXPECT_EQ(read.problem,
              QStringLiteral("Тест «Тестирование №3» нельзя начать. В файле теста в разделе inf ключ shuffleq имеет "
                             "недопустимое значение \"7\" (файл \"%1\"). Сообщите преподавателю: параметры теста нужно "
                             "исправить в окне «Редактировать тесты».")
                  .arg(native(path(QStringLiteral("test3.ini")))));
}
