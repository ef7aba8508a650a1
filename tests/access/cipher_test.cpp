/*
 * Tests the byte cipher and the encoded key-value store kept in a course's user registry. The
 * cases cover single bytes and full round trips, which values may be stored, how a missing key
 * reads, and what the file actually holds. They also check that a refused value leaves the file
 * untouched, and how the course path and a write failure are reported.
 */
#include "access/cipher.h"
#include "access/userlist.h"

#include "platform/error.h"
#include "support/tempdir.h"

#include <QDir>

using namespace larendo::access;

TEST(Cipher, EncodesEachByteAndDecodesBack)
{
    // Empty input encodes to empty, and "A" maps to "J" and back again.
    EXPECT_EQ(encode(""), QByteArray());
    EXPECT_EQ(encode("A"), QByteArray("J"));
    EXPECT_EQ(decode("J"), QByteArray("A"));

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    // All 256 byte values round-trip, so decode undoes encode for every byte, not only the
    // printable ones.
    EXPECT_EQ(decode(encode(all)), all);
}

class Store : public InTempDir {
protected:
    QString users() const { return data(larendo::access::kUserRegistryFile); }
};

TEST_F(Store, RoundTripsEveryStorableValue)
{
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b) {
        if (isStorable(QByteArray(1, static_cast<char>(b))))
            everyByte.append(static_cast<char>(b));
    }
    // Of the 256 single bytes, 253 pass isStorable; the value built from them is the first one
    // stored.
    EXPECT_EQ(everyByte.size(), 253);
    // These values stress INI parsing: surrounding spaces and quotes, an empty value, a 5000-byte
    // value, section brackets, an '=' and a leading ';'.
    const QByteArray values[] = {
        everyByte, "  \"quoted\" ", "'", "", QByteArray(5000, 'z'), ansi("Пароль с пробелом "), "[x]", "a=b", ";c",
    };
    int n = 0;
    for (const QByteArray &value : values) {
        SCOPED_TRACE(n);
        const QByteArray key = "k" + QByteArray::number(n++);
        writeEncodedValue(ansi("Иванов"), key, value, users());
        // The name's letter case is flipped and the key is upper-cased, yet the value is still
        // found, so section and key lookups ignore case, Cyrillic included.
        EXPECT_EQ(readEncodedValue(ansi("иВАНОВ"), key.toUpper(), users()), value);
        EXPECT_EQ(readEncodedValueIfPresent(ansi("Иванов"), key, users()), value);
    }
}

TEST_F(Store, MissingReadsAsTheDecodedDefault)
{
    // A missing key reads as "******" through readEncodedValue but as nullopt through the
    // IfPresent variant.
    EXPECT_EQ(readEncodedValue("nobody", "password", users()), QByteArray("******"));
    EXPECT_EQ(readEncodedValueIfPresent("nobody", "password", users()), std::nullopt);
    // A key that holds the default's text is present, and tells itself apart from a missing one.
    writeEncodedValue("x", "password", "******", users());
    EXPECT_EQ(readEncodedValueIfPresent("x", "password", users()), QByteArray("******"));
}

TEST_F(Store, ValuesAreStoredEncoded)
{
    writeEncodedValue("user", "test1", "5", users());
    // The stored "5" appears in the file as ">", under a section line, with CRLF line ends.
    EXPECT_EQ(readFile(QStringLiteral("users.ini")), QByteArray("[user]\r\ntest1=>\r\n"));
    // A value changed by hand decodes without any error.
    writeFile(QStringLiteral("users.ini"), "[user]\r\ntest1=hand\r\n");
    // Any text decodes without error: "hand" reads back as "cjeo".
    EXPECT_EQ(readEncodedValue("user", "test1", users()), QByteArray("cjeo"));
}

TEST_F(Store, RefusesValuesThatCannotStayOnOneLine)
{
    writeFile(QStringLiteral("users.ini"), "[a]\r\nk=1\r\n");
    // Each of these bytes is refused both by isStorable and by the writers. The error from a
    // single write names the key and the section, each in quotes.
    for (const char bad : {'\x0B', '\x01', '\x06'}) {
        SCOPED_TRACE(int(bad));
        EXPECT_FALSE(isStorable(QByteArray("ok") + bad));
        try {
            writeEncodedValue("a", "k", QByteArray("x") + bad, users());
            ADD_FAILURE() << "written";
        } catch (const larendo::platform::PlatformError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"k\""))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"a\"")));
        }
        // A batch holding one bad value throws as a whole, so even the valid "j" is never written,
        // as the file check after the loop confirms.
        EXPECT_THROW(writeEncodedValues({{"a", "j", "fine"}, {"a", "k", QByteArray(1, bad)}}, users()),
                     larendo::platform::PlatformError);
    }
    EXPECT_EQ(readFile(QStringLiteral("users.ini")), QByteArray("[a]\r\nk=1\r\n"));
}

TEST_F(Store, PathFollowsTheWholeCourseFolder)
{
    // A folder far longer than 60 characters: the file lands in it, nowhere else.
    const QString deep =
        dir() + QStringLiteral("/a-very-long-folder-name-that-goes-on-and-on/and-on-further-still/third");
    ASSERT_TRUE(QDir().mkpath(deep));
    const larendo::platform::Course course(deep);
    // The path has backslashes and a leading separator, yet the file lands directly in the course
    // folder. The read through "\\T.INI" finds it regardless of letter case.
    writeEncodedValue("s", "k", "v", course.path(QByteArray("\\t.ini")));
    EXPECT_TRUE(QFile::exists(deep + QStringLiteral("/t.ini")));
    EXPECT_EQ(readEncodedValue("s", "k", course.path(QByteArray("\\T.INI"))), QByteArray("v"));
}

TEST_F(Store, FailedWriteRaisesThePlatformText)
{
    try {
        writeEncodedValue("s", "k", "v", data("\\missing\\t.ini"));
        FAIL();
    } catch (const larendo::platform::PlatformError &e) {
        // The message is writeFailureText applied to the native form of the full path.
        EXPECT_EQ(e.message(),
                  larendo::platform::writeFailureText(QDir::toNativeSeparators(path(QStringLiteral("missing/t.ini")))));
    }
}
