/*
 * Tests the INI helpers on in-memory bytes and on real files. The content tests cover lookup,
 * listing sections, editing, erasing and batched writes. They run against fixtures and hand-built
 * strings that mix CRLF, LF and lone CR line ends. The IniFile fixture works in a temporary folder
 * and checks that files are created, that failed writes keep the old file and explain why, and
 * that killing the writer child at a random moment leaves one whole value.
 */
#include "platform/inifile.h"

#include "platform/error.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace larendo::platform;

namespace {

// Passes section and key through ansi before iniValue, so the tests can write Cyrillic names as
// literals; an absent section or key comes back as std::nullopt.
std::optional<QByteArray> get(const QByteArray &content, const char *section, const char *key)
{
    return iniValue(content, ansi(section), ansi(key));
}

} // namespace

TEST(IniRead, WindowsLayoutFixture)
{
    const QByteArray ini = fixture(QStringLiteral("windows_layout.ini"));
    ASSERT_FALSE(ini.isEmpty());
    EXPECT_EQ(get(ini, "Иванов", "password"), QByteArray("abc"));
    // Section and key names match without regard to case, Cyrillic letters included.
    EXPECT_EQ(get(ini, "иВАНОВ", "PASSWORD"), QByteArray("abc"));
    EXPECT_EQ(get(ini, "Иванов", "test1"), QByteArray(":"));
    EXPECT_EQ(get(ini, "петров", "password"), QByteArray("xyz"));
    // Петров exists but has no test1, while Сидоров is no section at all; both give std::nullopt
    // rather than an empty value.
    EXPECT_EQ(get(ini, "Петров", "test1"), std::nullopt);
    EXPECT_EQ(get(ini, "Сидоров", "password"), std::nullopt);
}

TEST(IniRead, HandEditedFixture)
{
    const QByteArray ini = fixture(QStringLiteral("hand_edited.ini"));
    ASSERT_FALSE(ini.isEmpty());
    // Section names here keep their blanks, because a header's name is matched exactly as written
    // between the brackets.
    struct Case {
        const char *section;
        const char *key;
        std::optional<QByteArray> expected;
    } cases[] = {
        {" Иванов ", "password", QByteArray(" abc")}, // the name as written, blanks included; the value as written
        {" Иванов ", "name", QByteArray("first")},    // LF line ends
        {" Иванов ", "test1", std::nullopt},          // a comment is no entry
        {"inf", "vsego", QByteArray("3")},            // lone CR line ends
        {"Last", "key", QByteArray("tail")},          // last line without an end
        {"ИВАНОВ", "password", QByteArray("second")}, // a name without the blanks is another name
    };
    for (const Case &c : cases) {
        // Each case is traced by its key, so a failure names the line of the fixture that was read
        // wrongly.
        SCOPED_TRACE(c.key);
        EXPECT_EQ(get(ini, c.section, c.key), c.expected);
    }
}

TEST(IniRead, ValuesComeBackExactly)
{
    const QByteArray longValue(5000, 'x');
    // The value is everything after the first '=', with blanks and quotes kept. So "k=a=b" yields
    // "a=b", and the uppercase "S"/"BLANK" still find the entry.
    QByteArray content = "[s]\r\nblank=  \"quoted\"  \r\nempty=\r\nlong=" + longValue + "\r\nk=a=b\r\n";
    EXPECT_EQ(iniValue(content, "S", "BLANK"), QByteArray("  \"quoted\"  "));
    EXPECT_EQ(iniValue(content, "s", "empty"), QByteArray(""));
    EXPECT_EQ(iniValue(content, "s", "long"), longValue);
    EXPECT_EQ(iniValue(content, "s", "k"), QByteArray("a=b"));
    // "[" inside a value is not a header
    content = "[a]\r\nv=x\r\n[b]\r\nw=[a]\r\n";
    EXPECT_EQ(iniValue(content, "b", "w"), QByteArray("[a]"));
    // Key w lives only in [b]; a line starting with "w=" is never read as a header.
    EXPECT_EQ(iniValue(content, "a", "w"), std::nullopt);
}

TEST(IniRead, SectionsHoldingAKeyCountTheFirstOfTwinNames)
{
    const QByteArray content = "[a]\r\nPassword = 1\r\n[ b ]\r\nx=1\r\n[B]\r\npassword=2\r\n; [c]\r\n"
                               "[c]\r\n;password=3\r\n[d]\npassword=\r[A]\r\npassword=4";
    // [a] counts although its line is "Password = 1", so blanks around a key name are ignored. [c]
    // holds only a comment, and [d] counts across LF and CR ends. The later [A] repeats "a", so it
    // is listed once under its first spelling.
    EXPECT_EQ(iniSectionsWithKey(content, "password"),
              (QList<QByteArray>{"a", "B", "d"})); // "[ b ]" is no twin of "[B]"
    // Empty content holds no sections, so the list is empty.
    EXPECT_TRUE(iniSectionsWithKey("", "password").isEmpty());
}

TEST(IniWrite, ProducesTheProfileLayout)
{
    QByteArray content;
    iniSetValue(content, "one", "a", "1");
    iniSetValue(content, "one", "b", "2");
    iniSetValue(content, "two", "c", "");
    iniSetValue(content, "ONE", "A", "9"); // replaces, names as first written
    iniSetValue(content, "one", "c", "3"); // new key at the end of its section
    // The second "one" write keeps the key's first spelling "a". Key c goes after b inside [one]
    // instead of after [two]'s entry. Every line ends in CRLF.
    EXPECT_EQ(content, QByteArray("[one]\r\na=9\r\nb=2\r\nc=3\r\n[two]\r\nc=\r\n"));
}

TEST(IniWrite, LeavesEveryOtherByteAsItWas)
{
    const QByteArray ini = fixture(QStringLiteral("hand_edited.ini"));
    struct Case {
        const char *name;
        const char *section;
        const char *key;
        QByteArray value;
        QByteArray expectedChange; // the fixture with one change applied
    };
    const QByteArray iv = ansi("Иванов");
    // Each expected result is the fixture with one local splice, so any byte moved elsewhere fails
    // the comparison. The new line always ends in CRLF. When the section's last line has no end, a
    // CRLF is added to it first.
    const Case cases[] = {
        {"replace", " иванов ", "name", "second", QByteArray(ini).replace("name=first", "name=second")},
        {"new-key-after-last-line", " Иванов ", "added", "v",
         QByteArray(ini).replace(";test1=5\n", ";test1=5\nadded=v\r\n")},
        {"new-key-in-cr-section", "inf", "k", "v", QByteArray(ini).replace("vsego=3\r", "vsego=3\rk=v\r\n")},
        {"new-key-after-unterminated-line", "last", "k", "v", ini + "\r\nk=v\r\n"},
        {"new-section-at-end", "Новый", "k", "v", ini + "\r\n" + ansi("[Новый]") + "\r\nk=v\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray content = ini;
        iniSetValue(content, ansi(c.section), ansi(c.key), c.value);
        EXPECT_EQ(content, c.expectedChange);
        // Reading back after the edit proves that the inserted line is found where it was put.
        EXPECT_EQ(iniValue(content, ansi(c.section), ansi(c.key)), c.value);
    }
}

TEST(IniErase, RemovesHeaderAndEntriesOnly)
{
    QByteArray content = fixture(QStringLiteral("windows_layout.ini"));
    // An uppercase name erases [Иванов], its header and entries alike, leaving only the Петров
    // section byte for byte.
    iniEraseSection(content, ansi("ИВАНОВ"));
    EXPECT_EQ(content, ansi("[Петров]\r\npassword=xyz\r\n"));

    // Both copies of a name go, so nothing of an erased section can come back;
    // a name with blanks around it is another name and stays.
    content = "[a]\r\nk=1\r\n[ a ]\r\nk=3\r\n[A]\r\nk=2\r\n[b]\r\nk=4\r\n";
    EXPECT_EQ(iniValue(content, "A", "k"), QByteArray("1")); // the first of two equal sections counts
    iniEraseSection(content, "a");
    EXPECT_EQ(iniValue(content, "a", "k"), std::nullopt);
    // Both [a] and [A] go, together with their k lines, while "[ a ]" and [b] stay as they were.
    EXPECT_EQ(content, QByteArray("[ a ]\r\nk=3\r\n[b]\r\nk=4\r\n"));
}

TEST(IniWrite, ManyWritesEqualOneByOne)
{
    const QByteArray start = fixture(QStringLiteral("hand_edited.ini"));
    QList<IniWrite> writes;
    auto *rng = QRandomGenerator::global();
    // "new1" and "NEW1" name one new section, created by whichever write comes first. With seven
    // names, bounded(7) picks any of them.
    const char *sections[] = {"Иванов", "inf", "last", "new1", "NEW1", "2", "1"};
    for (int i = 0; i < 300; ++i) {
        writes.append({ansi(sections[rng->bounded(7)]), "k" + QByteArray::number(rng->bounded(9)),
                       QByteArray::number(rng->bounded(1000))});
    }
    QByteArray oneByOne = start;
    for (const IniWrite &w : writes)
        iniSetValue(oneByOne, w.section, w.key, w.value);
    QByteArray batched = start;
    // The batch must give the same bytes as 300 single writes, including replacements of keys
    // written earlier in the same batch.
    iniSetValues(batched, writes);
    EXPECT_EQ(batched, oneByOne);
}

TEST(IniRead, SectionsFoundOnceAnswerAsEachLookup)
{
    // Hand-edited layouts, two sections of one name, a header on the last line,
    // "[" in a value and an empty body: every section and key answers as iniValues does.
    const QByteArray contents[] = {
        fixture(QStringLiteral("hand_edited.ini")),
        fixture(QStringLiteral("windows_layout.ini")),
        "[a]\r\nk=1\r\n[b]\r\nk=[a]\r\n[A]\r\nk=2\r\nj=3\r\n[c]",
        "k=0\n[a]\n\n;k=1\n k = 2 \n k=3\n[]\n=4",
    };
    // The empty key is asked too, so the "=4" line under the "[]" header is covered.
    const QList<QByteArray> keys{"k", "j", "password", "name", "test1", "vsego", "key", ""};
    for (const QByteArray &content : contents) {
        SCOPED_TRACE(content.toStdString());
        // IniSections parses the content once; each of its answers must equal iniValues, which
        // takes the raw content again for every name.
        const IniSections sections(content);
        QList<QByteArray> names = iniSectionNames(content);
        // Names that are absent, empty or written in another case are checked along with the
        // listed ones.
        names += {"absent", "", ansi("иванов")};
        for (const QByteArray &name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(sections.values(name, keys), iniValues(content, name, keys));
        }
    }
}

class IniFile : public InTempDir {
protected:
    static QString messageOfWrite(const QString &file)
    {
        // Returns the error text of one write, or an empty string when the write succeeds.
        try {
            writeIniValue(file, "s", "k", "v");
        } catch (const PlatformError &e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(IniFile, MissingFileReadsAsMissingAndWriteCreatesIt)
{
    // A missing file reads as content without the value, not as an error.
    EXPECT_EQ(iniValue(readIniContent(path(QStringLiteral("x.ini"))), "s", "k"), std::nullopt);
    writeIniValue(path(QStringLiteral("x.ini")), "s", "k", "v");
    // The first write creates the file in the profile layout with CRLF line ends.
    EXPECT_EQ(readFile(QStringLiteral("x.ini")), QByteArray("[s]\r\nk=v\r\n"));
}

TEST_F(IniFile, FailedWriteRaisesAndKeepsTheFile)
{
    const QString missingFolder = path(QStringLiteral("nope/x.ini"));
    try {
        writeIniValue(missingFolder, "s", "k", "v");
        FAIL() << "no error";
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.message(), writeFailureText(missingFolder));
    }

    writeFile(QStringLiteral("ro.ini"), "[s]\r\nk=old\r\n");
    QFile::setPermissions(path(QStringLiteral("ro.ini")), QFileDevice::ReadOwner);
#ifdef Q_OS_UNIX
    // Root ignores the owner's permission bits, so the read-only check would not fail for it.
    const bool mayWriteReadOnly = geteuid() == 0; // root may write a read-only file
#else
    const bool mayWriteReadOnly = false;
#endif
    if (!mayWriteReadOnly) {
        EXPECT_THROW(writeIniValue(path(QStringLiteral("ro.ini")), "s", "k", "new"), PlatformError);
        // After the refused write the old bytes are still there.
        EXPECT_EQ(readFile(QStringLiteral("ro.ini")), QByteArray("[s]\r\nk=old\r\n"));
    }
}

// The course's text stays first; what follows says, in Russian, what is in the way and what to do.
TEST_F(IniFile, AFailedWriteSaysWhyInRussian)
{
    const QString missing = path(QStringLiteral("nope/x.ini"));
    EXPECT_EQ(
        messageOfWrite(missing),
        QStringLiteral("Unable to write to %1. Файл не записан: папки \"%2\" нет. Проверьте путь к файлу в настройках")
            .arg(missing, QDir::toNativeSeparators(path(QStringLiteral("nope")))));
    QDir().mkpath(path(QStringLiteral("ro")));
    QFile::setPermissions(path(QStringLiteral("ro")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Only checked when the read-and-execute folder really refuses writes.
    if (!QFileInfo(path(QStringLiteral("ro"))).isWritable()) { // not for root
        const QString file = path(QStringLiteral("ro/users.ini"));
        EXPECT_EQ(messageOfWrite(file),
                  QStringLiteral("Unable to write to %1. Файл не записан: нет права записи в папку \"%2\". Попросите "
                                 "администратора дать право записи в эту папку")
                      .arg(file, QDir::toNativeSeparators(path(QStringLiteral("ro")))));
    }
    // The write right is given back so the folder can be written again after the check.
    QFile::setPermissions(path(QStringLiteral("ro")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A disk mounted read-only is told apart from a folder without the right to write:
    // no right given on the folder would mend it.
    const QString mounted = path(QStringLiteral("mounted"));
    QDir().mkpath(mounted);
    // Mounting needs privileges most test runs lack; any nonzero exit skips the rest of the test.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("ro,size=64k"), QStringLiteral("tmpfs"), mounted})
        != 0)
        GTEST_SKIP() << "this machine does not let a test mount a read-only file system";
    const QString file = mounted + QStringLiteral("/users.ini");
    const QString message = messageOfWrite(file);
    // The mount is undone before comparing, so a wrong message never leaves it mounted.
    QProcess::execute(QStringLiteral("umount"), {mounted});
    EXPECT_EQ(message,
              QStringLiteral("Unable to write to %1. Файл не записан: папка \"%2\" лежит на диске, подключённом "
                             "только для чтения. Попросите администратора подключить его с правом записи")
                  .arg(file, QDir::toNativeSeparators(mounted)));
}

TEST_F(IniFile, KilledWriterLeavesAWholeFile)
{
    const QString file = path(QStringLiteral("big.ini"));
    // Eight kills at different moments make it likely that at least one lands during a write.
    for (int round = 0; round < 8; ++round) {
        QProcess child;
        child.start(QStringLiteral(INI_WRITER_CHILD), {file});
        ASSERT_TRUE(child.waitForStarted());
        // The child prints "written" after its first full write, so a complete file exists before
        // any kill.
        ASSERT_TRUE(child.waitForReadyRead(10000)); // it has written at least once
        // Waits 5 to 59 ms, since the upper bound is exclusive, so the kill falls at a random
        // point of a later rewrite.
        QThread::msleep(QRandomGenerator::global()->bounded(5, 60));
        child.kill();
        child.waitForFinished();
        const QByteArray content = readFile(QStringLiteral("big.ini"));
        const std::optional<QByteArray> value = iniValue(content, "s", "v");
        ASSERT_TRUE(value.has_value()) << "round " << round;
        EXPECT_EQ(value->size(), 1 << 20);
        // The value is either the old or the new megabyte, never a mix of the two.
        EXPECT_TRUE(*value == QByteArray(1 << 20, 'a') || *value == QByteArray(1 << 20, 'b'));
        // "[s]\r\n" (5 bytes), "v=" (2) and the closing "\r\n" (2) add 9 bytes around the 1 << 20
        // value.
        EXPECT_EQ(content.size(), (1 << 20) + 9);
    }
}
