#pragma once
// The cipher of the course's stored values: every value of users.ini and of
// the test files is kept XORed with a one-byte key, so the files cannot be
// read or edited as plain text. Names are plain; only values are encoded.
// The encoded values of an INI file below: each operation takes the file's
// path and goes to the file by itself, so nothing is cached that could hide
// another program's write; or works on content already read.
#include "platform/inifile.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace larendo::access {

// The one key of the system.
constexpr int kCipherKey = 11;

// What a missing file, section or key reads as (before decoding).
inline const QByteArray kMissingValue = QByteArrayLiteral("!!!!!!");

// A value as it is stored, and back: each byte XOR the key.
QByteArray encode(const QByteArray &plain);
QByteArray decode(const QByteArray &stored);

// True when the value can be stored (no byte that encodes to NUL, CR or LF).
bool isStorable(const QByteArray &value);

// The decoded value, or the decoded default "!!!!!!" when it is missing.
QByteArray readEncodedValue(const QByteArray &section, const QByteArray &key, const QString &file);

// The decoded value, or nothing when the file, section or key is missing; lets
// a caller tell a missing key from one that holds the default's text.
std::optional<QByteArray> readEncodedValueIfPresent(const QByteArray &section, const QByteArray &key,
                                                    const QString &file);

// Decoded values of many keys of one section from one read of the file, so
// that they show one state of it; a missing file, section or key gives nothing.
QList<std::optional<QByteArray>> readEncodedValuesIfPresent(const QByteArray &section, const QList<QByteArray> &keys,
                                                            const QString &file);

// A file of the store read once, its sections found once: lookups in many
// sections that all show one state of the file. A missing file, section or key
// gives nothing; a file that must not be read raises as every read does.
class EncodedFileSnapshot {
public:
    explicit EncodedFileSnapshot(const QString &file);
    // The same over content already read.
    static EncodedFileSnapshot ofContent(const QByteArray &content);
    // Decoded values of many keys of one section.
    QList<std::optional<QByteArray>> valuesIfPresent(const QByteArray &section, const QList<QByteArray> &keys) const;

private:
    explicit EncodedFileSnapshot(platform::IniSections sections) : sections_(std::move(sections)) {}
    platform::IniSections sections_;
};

// Encodes and writes one value. A value whose encoded form would hold NUL, CR
// or LF cannot stay on one line: the write is refused, nothing is written.
void writeEncodedValue(const QByteArray &section, const QByteArray &key, const QByteArray &value, const QString &file);

struct EncodedWrite {
    QByteArray section;
    QByteArray key;
    QByteArray value; // plain
};

// Many writes into one file in one crash-safe replacement; refused whole,
// before anything is written, when any value cannot be stored.
void writeEncodedValues(const QList<EncodedWrite> &writes, const QString &file);

// The same store on content already read: a change reads its file once,
// changes it in memory and replaces it once.
std::optional<QByteArray> decodedValueIn(const QByteArray &content, const QByteArray &section, const QByteArray &key);
// Refused whole, before anything changes, when any value cannot be stored.
void setEncodedValuesIn(QByteArray &content, const QList<EncodedWrite> &writes);
// The same for writes into one section that the content does not hold.
void appendEncodedSectionIn(QByteArray &content, const QList<EncodedWrite> &writes);

} // namespace larendo::access
