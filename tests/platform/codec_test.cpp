#include "platform/codec.h"

#include "support/tempdir.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace larendo::platform;

TEST(Codec, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    bool ok = false;
    EXPECT_EQ(toAnsi(fromAnsi(all), &ok), all);
    EXPECT_TRUE(ok);
}

// Files written by earlier versions, which used the system's converter, read
// and write the same bytes: every byte, every character of the basic plane,
// lone surrogates and a character outside the plane.
TEST(Codec, AgreesWithTheSystemConverter)
{
    QStringDecoder decoder("windows-1251");
    QStringEncoder encoder("windows-1251");
    if (!decoder.isValid() || !encoder.isValid())
        GTEST_SKIP() << "Qt here has no Windows-1251 converter to compare with";
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(fromAnsi(all), decoder.decode(all));

    // A few dozen special characters (U+FFF0..) the system's converter drops
    // without a word; here they become the substitute and are reported.
    QString plane;
    for (char32_t u = 1; u < 0x10000; ++u) {
        const QChar ch(static_cast<char16_t>(u));
        if (QChar::isSurrogate(u))
            continue;
        if (QByteArray(encoder.encode(QStringView(&ch, 1))).size() == 1)
            plane.append(ch);
        else
            EXPECT_FALSE(isAnsiEncodable(QString(ch))) << static_cast<unsigned>(u);
    }
    EXPECT_EQ(toAnsi(plane), QByteArray(encoder.encode(plane)));
    const QString odd = QStringLiteral("a\U0001F600b") + QChar(0xD800) + u'c' + QChar(0xDC00) + QChar(0xD83D);
    bool ok = true;
    // One substitute for each character: a pair of surrogates is one character, a lone one too.
    EXPECT_EQ(toAnsi(odd, &ok), QByteArray("a\x1A"
                                           "b\x1A"
                                           "c\x1A\x1A"));
    EXPECT_FALSE(ok);
}

TEST(Codec, CyrillicAndRefusedCharacters)
{
    EXPECT_EQ(fromAnsi(QByteArray("\xC8\xE2\xE0\xED\xEE\xE2")), QStringLiteral("Иванов"));
    bool ok = true;
    const QByteArray bytes = toAnsi(QStringLiteral("a\U0001F600"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(isAnsiEncodable(QStringLiteral("\U0001F600")));
    EXPECT_TRUE(isAnsiEncodable(QStringLiteral("Ёлка №5 «ок»")));
    EXPECT_TRUE(bytes.startsWith('a'));
}

TEST(Codec, CaseFoldingCoversLatinAndCyrillic)
{
    struct Case {
        const char *a;
        const char *b;
        bool equal;
    } cases[] = {
        {"Иванов", "иВАНОВ", true}, {"ёж", "ЁЖ", true},           {"Test1", "tEST1", true},
        {"Іван", "іван", true},     {"Иванов", "Иванова", false}, {"е", "ё", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(equalsIgnoreCaseAnsi(ansi(c.a), ansi(c.b)), c.equal);
    }
}
