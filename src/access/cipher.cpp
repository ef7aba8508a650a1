/*
 * Keeps the course's INI values XORed with kCipherKey while section and key names stay plain.
 * Reads look a value up through the platform INI reader and decode it afterwards. Writes first
 * check that each value is storable, then encode it and pass it to the platform writers. Batched
 * writes go through encodedWrites, which checks every value before returning anything, so one bad
 * value raises before any content or file is touched.
 */
#include "cipher.h"

#include "platform/codec.h"
#include "platform/error.h"
#include "platform/inifile.h"

namespace larendo::access {

namespace {

// Raises the platform error, naming the key and section converted from ANSI. A storable value
// returns without effect.
void refuseUnstorable(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    if (!isStorable(value)) {
        platform::raise(QStringLiteral("Значение ключа \"%1\" раздела \"%2\" содержит символ, "
                                       "который нельзя сохранить в файле")
                            .arg(platform::fromAnsi(key), platform::fromAnsi(section)));
    }
}

// Missing entries stay nullopt, so callers can still tell a missing key from an empty one. Only
// present values are decoded, in place.
void decodeEach(QList<std::optional<QByteArray>> &values)
{
    for (std::optional<QByteArray> &v : values) {
        if (v)
            v = decode(*v);
    }
}

// The check runs inside the loop, so an unstorable value at any position raises before the list
// exists and before any caller writes.
QList<platform::IniWrite> encodedWrites(const QList<EncodedWrite> &writes)
{
    QList<platform::IniWrite> iniWrites;
    iniWrites.reserve(writes.size());
    for (const EncodedWrite &w : writes) {
        refuseUnstorable(w.section, w.key, w.value);
        iniWrites.append({w.section, w.key, encode(w.value)});
    }
    return iniWrites;
}

} // namespace

// Output has the input's length. Example: 'a' (0x61) XOR 11 gives 0x6A 'j', and encoding 'j' again
// gives back 'a'.
QByteArray encode(const QByteArray &plain)
{
    const char k = static_cast<char>(kCipherKey);
    QByteArray stored(plain.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < plain.size(); ++i)
        stored[i] = static_cast<char>(plain[i] ^ k);
    return stored;
}

// XOR undoes itself.
QByteArray decode(const QByteArray &stored) { return encode(stored); }

// Tests the encoded byte, not the plain one. With key 11, plain byte 11 would encode to NUL, 6 to
// CR and 1 to LF, and any of these is refused. An empty value is storable.
bool isStorable(const QByteArray &value)
{
    const char k = static_cast<char>(kCipherKey);
    for (const char c : value) {
        const char e = static_cast<char>(c ^ k);
        if (e == '\0' || e == '\r' || e == '\n')
            return false;
    }
    return true;
}

std::optional<QByteArray> readEncodedValueIfPresent(const QByteArray &section, const QByteArray &key,
                                                    const QString &file)
{
    // One read of the file, then the same lookup and decoding as on content already in memory.
    return decodedValueIn(platform::readIniContent(file), section, key);
}

QList<std::optional<QByteArray>> readEncodedValuesIfPresent(const QByteArray &section, const QList<QByteArray> &keys,
                                                            const QString &file)
{
    // All keys are looked up in the content of a single read, so the values cannot mix two states
    // of the file.
    QList<std::optional<QByteArray>> values = platform::iniValues(platform::readIniContent(file), section, keys);
    decodeEach(values);
    return values;
}

// The file is read and its sections indexed here once; later lookups never touch the file.
EncodedFileSnapshot::EncodedFileSnapshot(const QString &file) : sections_(platform::readIniContent(file)) {}

EncodedFileSnapshot EncodedFileSnapshot::ofContent(const QByteArray &content)
{
    return EncodedFileSnapshot(platform::IniSections(content));
}

QList<std::optional<QByteArray>> EncodedFileSnapshot::valuesIfPresent(const QByteArray &section,
                                                                      const QList<QByteArray> &keys) const
{
    QList<std::optional<QByteArray>> values = sections_.values(section, keys);
    decodeEach(values);
    return values;
}

// A stored empty value decodes to an empty value, which stays distinct from nullopt.
std::optional<QByteArray> decodedValueIn(const QByteArray &content, const QByteArray &section, const QByteArray &key)
{
    const std::optional<QByteArray> stored = platform::iniValue(content, section, key);
    if (!stored)
        return std::nullopt;
    return decode(*stored);
}

void setEncodedValuesIn(QByteArray &content, const QList<EncodedWrite> &writes)
{
    // encodedWrites raises before the content is changed.
    platform::iniSetValues(content, encodedWrites(writes));
}

void appendEncodedSectionIn(QByteArray &content, const QList<EncodedWrite> &writes)
{
    platform::iniAppendSection(content, encodedWrites(writes));
}

QByteArray readEncodedValue(const QByteArray &section, const QByteArray &key, const QString &file)
{
    // A present value that decodes to the default's text cannot be told from a missing one here.
    return readEncodedValueIfPresent(section, key, file).value_or(decode(kMissingValue));
}

void writeEncodedValue(const QByteArray &section, const QByteArray &key, const QByteArray &value, const QString &file)
{
    // Checked before encoding, so a refused value leaves the file unwritten.
    refuseUnstorable(section, key, value);
    platform::writeIniValue(file, section, key, encode(value));
}

void writeEncodedValues(const QList<EncodedWrite> &writes, const QString &file)
{
    platform::writeIniValues(file, encodedWrites(writes));
}

} // namespace larendo::access
