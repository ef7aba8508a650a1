/*
 * Tests the text-file layer: splitting bytes or decoded text into lines, loading and saving line
 * lists, reading, writing and appending whole files, and the errors each of these gives. The
 * TextFile fixture appends under a lock on a separate "log" file, with one FileMemory kept for the
 * whole test. loadLines and saveText errors carry the course's English text followed by a Russian
 * note. readWholeFile, writeWholeFile and appending give bare texts instead, each with a matching
 * ErrorKind.
 */
#include "platform/textfile.h"

#include "platform/error.h"
#include "platform/filelock.h"
#include "support/tempdir.h"

#include <QDir>

#include <functional>

using namespace larendo::platform;

// CR, LF and CRLF each end a line, and a final line end adds no empty line, so "" gives no lines.
// LF followed by CR counts as two ends: "a\n\rb" gives a, "" and b.
TEST(TextLines, SplitAtEveryLineEnd)
{
    struct Case {
        const char *name;
        QByteArray content;
        QList<QByteArray> lines;
    } cases[] = {
        {"empty", "", {}},
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lone-cr-and-lf", "a\rb\nc", {"a", "b", "c"}},
        {"empty-lines-count", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"lf-cr-is-two-ends", "a\n\rb", {"a", "", "b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitLines(c.content), c.lines);
        // Decoded text splits at the same places.
        QStringList decoded;
        for (const QByteArray &line : c.lines)
            decoded.append(QString::fromLatin1(line));
        // Latin-1 maps each byte to one character, so the byte cases serve unchanged for QString
        // input.
        EXPECT_EQ(splitLines(QString::fromLatin1(c.content)), decoded);
    }
}

class TextFile : public InTempDir {
protected:
    // Appends under the lock of another file of the folder, as the answers
    // file is written under the log's: what fails is told of the append.
    void append(const QString &file, const QByteArray &line)
    {
        // The lock is on "log", never on the file appended to, so a missing folder or a folder in
        // the file's place shows up in the append itself.
        withFileLock(path(QStringLiteral("log")), memory_, [&](FileChange &change) { appendLine(change, file, line); });
    }

private:
    // This is a member, so every withFileLock call within one test shares the same FileMemory.
    FileMemory memory_;
};

TEST_F(TextFile, ListFilesLoadAndSave)
{
    writeFile(QStringLiteral("users"), "one\rtwo\nthree");
    // Mixed line ends and no final end still give three lines.
    EXPECT_EQ(loadLines(path(QStringLiteral("users"))), (QList<QByteArray>{"one", "two", "three"}));
    saveText(path(QStringLiteral("users")), joinLines({"one", "", "three"}));
    // joinLines ends every line with CRLF, the last one and the empty one too.
    EXPECT_EQ(readFile(QStringLiteral("users")), QByteArray("one\r\n\r\nthree\r\n"));

    // The course's text, then in Russian what is in the way and what to do.
    const QString missing = path(QStringLiteral("missing"));
    // Only the start and end of the message are checked, so the system's reason between them may
    // vary.
    const QString unread = messageOf([&] { loadLines(missing); });
    EXPECT_TRUE(unread.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(missing))) << unread.toStdString();
    EXPECT_TRUE(unread.endsWith(QStringLiteral(". Файл не прочитан: его нет. Журнал тестов появляется после первого "
                                               "пройденного теста; другой файл проверьте по пути")))
        << unread.toStdString();
    // The folder "no" is never made, so the message names it in native separators.
    const QString noFolder = path(QStringLiteral("no/users"));
    const QString unwritten = messageOf([&] { saveText(noFolder, "x\r\n"); });
    EXPECT_TRUE(unwritten.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(noFolder)));
    EXPECT_TRUE(unwritten.endsWith(QStringLiteral(". Файл не записан: папки \"%1\" нет. Проверьте путь к файлу в "
                                                  "настройках")
                                       .arg(QDir::toNativeSeparators(path(QStringLiteral("no"))))))
        << unwritten.toStdString();
}

TEST_F(TextFile, SequentialReadingAndAppending)
{
    // A missing file and a missing folder are told apart here by their texts alone.
    EXPECT_EQ(messageOf([&] { readWholeFile(path(QStringLiteral("tumb.db"))); }), QStringLiteral("File not found"));
    EXPECT_EQ(messageOf([&] { readWholeFile(path(QStringLiteral("no/src.txt"))); }), QStringLiteral("Path not found"));

    writeFile(QStringLiteral("tumb.db"), "first\r\nsecond\r\n");
    EXPECT_EQ(readWholeFile(path(QStringLiteral("tumb.db"))), QByteArray("first\r\nsecond\r\n"));
    // The write replaces the earlier 16 bytes instead of adding to them.
    writeWholeFile(path(QStringLiteral("tumb.db")), "new\r\n");
    EXPECT_EQ(readFile(QStringLiteral("tumb.db")), QByteArray("new\r\n"));
    EXPECT_EQ(messageOf([&] { writeWholeFile(path(QStringLiteral("no/tumb.db")), "x"); }),
              QStringLiteral("Path not found"));

    const QString log = path(QStringLiteral("log.txt"));
    // The first append creates the file, and each appended line gets CRLF.
    EXPECT_FALSE(fileExists(log));
    append(log, "a | 1");
    append(log, "b | 2");
    EXPECT_TRUE(fileExists(log));
    EXPECT_EQ(readFile(QStringLiteral("log.txt")), QByteArray("a | 1\r\nb | 2\r\n"));
    EXPECT_FALSE(fileExists(dir())); // a folder is not a file
    EXPECT_EQ(messageOf([&] { append(path(QStringLiteral("no/log.txt")), "x"); }), QStringLiteral("Path not found"));
}

TEST_F(TextFile, SequentialFailuresCarryTheirKindWithTheirText)
{
    // A folder made in a file's place makes the append fail with AccessDenied.
    QDir().mkpath(path(QStringLiteral("folder")));
    struct Case {
        const char *name;
        std::function<void()> call;
        ErrorKind kind;
        const char *text;
    } cases[] = {
        {"missing-file", [&] { readWholeFile(path(QStringLiteral("tumb.db"))); }, ErrorKind::FileNotFound,
         "File not found"},
        {"missing-folder", [&] { readWholeFile(path(QStringLiteral("no/src.txt"))); }, ErrorKind::PathNotFound,
         "Path not found"},
        {"append-to-folder", [&] { append(path(QStringLiteral("folder")), "x"); }, ErrorKind::AccessDenied,
         "Access denied"},
        {"append-missing-folder", [&] { append(path(QStringLiteral("no/log.txt")), "x"); }, ErrorKind::PathNotFound,
         "Path not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // This line is reached only when the call returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const PlatformError &e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.message(), QLatin1String(c.text));
        }
    }
    // Every other error says it all in its text.
    try {
        // loadLines' missing-file error, unlike readWholeFile's, is of kind Other.
        loadLines(path(QStringLiteral("missing")));
    } catch (const PlatformError &e) {
        EXPECT_EQ(e.kind(), ErrorKind::Other);
    }
}
