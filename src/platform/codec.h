#pragma once
// Windows-1251 <-> Unicode. Data files hold Windows-1251 bytes; the screen and
// the file system hold Unicode. Every conversion goes through these functions
// so that a port without ICU can swap the implementation in one place.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace larendo::platform {

QString fromAnsi(const QByteArray &bytes);

// Many lines (none holding a line break) with one decoder: a list of
// thousands of names decodes at the speed of one text.
QStringList fromAnsiLines(const QList<QByteArray> &lines);

// Encodes text; a character the code page lacks becomes 0x1A and clears *ok.
QByteArray toAnsi(const QString &text, bool *ok = nullptr);

// True when every character of text has a Windows-1251 byte.
bool isAnsiEncodable(const QString &text);

// Folds one Windows-1251 byte to its case-insensitive form (Latin and
// Cyrillic, by Unicode case folding); bytes without a case map to themselves.
unsigned char foldAnsi(unsigned char byte);

// The whole folding table, for scanners that fold many bytes.
const unsigned char *ansiFoldTable();

// Case-insensitive equality of two Windows-1251 strings.
bool equalsIgnoreCaseAnsi(const char *a, qsizetype aLen, const char *b, qsizetype bLen);
inline bool equalsIgnoreCaseAnsi(const QByteArray &a, const QByteArray &b)
{
    return equalsIgnoreCaseAnsi(a.constData(), a.size(), b.constData(), b.size());
}

// Sets and maps of Windows-1251 names that ignore letter case, over views into
// buffers that outlive them: no copy and no allocation per name, for the
// thousands of names of users.ini read under its lock.
struct AnsiNoCaseHash {
    size_t operator()(std::string_view name) const noexcept;
};
struct AnsiNoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        return equalsIgnoreCaseAnsi(a.data(), static_cast<qsizetype>(a.size()), b.data(),
                                    static_cast<qsizetype>(b.size()));
    }
};
using AnsiNoCaseSet = std::unordered_set<std::string_view, AnsiNoCaseHash, AnsiNoCaseEqual>;
template <typename Value>
using AnsiNoCaseMap = std::unordered_map<std::string_view, Value, AnsiNoCaseHash, AnsiNoCaseEqual>;

} // namespace larendo::platform
