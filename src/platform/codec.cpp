#include "codec.h"

#include <cstdint>

#include <array>

namespace larendo::platform {

namespace {

// Bytes 0x80..0xBF of Windows-1251; 0x00..0x7F are ASCII and 0xC0..0xFF are
// А..я (U+0410..U+044F). A table rather than the system's converter: Qt built
// without ICU (the Windows build) has no Windows-1251 codec, and one table
// gives every platform the same bytes. 0x98, unassigned, maps to U+0098 as
// the system converters do.
constexpr char16_t kMiddle[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

constexpr char16_t decodeByte(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return static_cast<char16_t>(0x0410 + (b - 0xC0));
    return kMiddle[b - 0x80];
}

constexpr std::array<char16_t, 256> kDecode = [] {
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = decodeByte(static_cast<unsigned char>(b));
    return t;
}();

// What a character the code page lacks becomes, as the system converters do.
constexpr char kSubstitute = 0x1A;

// Unicode -> byte for every code unit up to the highest one the page holds;
// 0 means "not in the page" (U+0000 itself is handled before the lookup).
constexpr char16_t kHighest = 0x2122;
const std::array<unsigned char, kHighest + 1> &encodeTable()
{
    static const std::array<unsigned char, kHighest + 1> table = [] {
        std::array<unsigned char, kHighest + 1> t{};
        for (int b = 1; b < 256; ++b)
            t[kDecode[b]] = static_cast<unsigned char>(b);
        return t;
    }();
    return table;
}

// Built once from Qt's own case folding, so the table and the decoder agree.
std::array<unsigned char, 256> buildFoldTable()
{
    std::array<unsigned char, 256> table{};
    for (int b = 0; b < 256; ++b) {
        table[b] = static_cast<unsigned char>(b);
        const QString ch = fromAnsi(QByteArray(1, static_cast<char>(b)));
        const QString folded = ch.toCaseFolded();
        if (folded == ch || folded.size() != 1)
            continue;
        bool ok = true;
        const QByteArray back = toAnsi(folded, &ok);
        if (ok && back.size() == 1)
            table[b] = static_cast<unsigned char>(back[0]);
    }
    return table;
}

const std::array<unsigned char, 256> &foldTable()
{
    static const std::array<unsigned char, 256> table = buildFoldTable();
    return table;
}

} // namespace

QString fromAnsi(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    const char *in = bytes.constData();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(kDecode[static_cast<unsigned char>(in[i])]);
    return text;
}

QStringList fromAnsiLines(const QList<QByteArray> &lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const QByteArray &line : lines)
        texts.append(fromAnsi(line));
    return texts;
}

QByteArray toAnsi(const QString &text, bool *ok)
{
    const auto &table = encodeTable();
    QByteArray bytes(text.size(), Qt::Uninitialized);
    qsizetype n = 0;
    bool allKnown = true;
    const QChar *in = text.constData();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = in[i].unicode();
        unsigned char b = 0;
        if (u < 0x80)
            b = static_cast<unsigned char>(u);
        else if (u <= kHighest && table[u] != 0)
            b = table[u];
        else {
            // A surrogate pair is one character: one substitute for it.
            if (QChar::isHighSurrogate(u) && i + 1 < text.size() && in[i + 1].isLowSurrogate())
                ++i;
            b = kSubstitute;
            allKnown = false;
        }
        bytes[n++] = static_cast<char>(b);
    }
    bytes.truncate(n);
    if (ok)
        *ok = allKnown;
    return bytes;
}

bool isAnsiEncodable(const QString &text)
{
    bool ok = true;
    toAnsi(text, &ok);
    return ok;
}

unsigned char foldAnsi(unsigned char byte) { return foldTable()[byte]; }

const unsigned char *ansiFoldTable() { return foldTable().data(); }

bool equalsIgnoreCaseAnsi(const char *a, qsizetype aLen, const char *b, qsizetype bLen)
{
    if (aLen != bLen)
        return false;
    const auto &table = foldTable();
    for (qsizetype i = 0; i < aLen; ++i) {
        if (table[static_cast<unsigned char>(a[i])] != table[static_cast<unsigned char>(b[i])])
            return false;
    }
    return true;
}

// FNV-1a over the folded bytes.
size_t AnsiNoCaseHash::operator()(std::string_view name) const noexcept
{
    const auto &table = foldTable();
    std::uint64_t h = 14695981039346656037ULL;
    for (const char c : name)
        h = (h ^ table[static_cast<unsigned char>(c)]) * 1099511628211ULL;
    return static_cast<size_t>(h);
}

} // namespace larendo::platform
