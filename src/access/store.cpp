/*
 * Keeps ini values XOR-encoded with kCipherKey, where encoding and decoding are the same step, so
 * every read and write goes through encoded. Each write first checks its value with isStorable,
 * since an encoded NUL, CR or LF byte would break the file's lines. Values can be read one at a
 * time from a file, several from one read of a file, from ini content held in memory, or from an
 * EncodedFileSnapshot whose sections are read once and decoded on each query.
 */
#include "store.h"

#include "platform/codec.h"
#include "platform/error.h"
#include "platform/inifile.h"

namespace larendo::access {

namespace {

QByteArray encoded(const QByteArray &plain)
{
    QByteArray result;
    // crypt appends to result, which starts empty here, so the returned bytes are exactly the
    // XORed text.
    crypt(plain, kCipherKey, result);
    return result;
}

void refuseUnstorable(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    if (!isStorable(value)) {
        platform::raise(QStringLiteral("Значение ключа \"%1\" раздела \"%2\" содержит символ, "
                                       "который нельзя сохранить в файле")
                            .arg(platform::fromAnsi(key), platform::fromAnsi(section)));
    }
}

void decodeEach(QList<std::optional<QByteArray>> &values)
{
    // Missing values stay std::nullopt, so callers can tell an absent key from a stored one.
    for (std::optional<QByteArray> &v : values) {
        if (v)
            v = encoded(*v);
    }
}

QList<platform::IniWrite> encodedWrites(const QList<EncodedWrite> &writes)
{
    QList<platform::IniWrite> iniWrites;
    iniWrites.reserve(writes.size());
    for (const EncodedWrite &w : writes) {
        // Each value is checked in its plain form before encoding, because isStorable tests what
        // each byte becomes once encoded.
        refuseUnstorable(w.section, w.key, w.value);
        iniWrites.append({w.section, w.key, encoded(w.value)});
    }
    return iniWrites;
}

} // namespace

void crypt(const QByteArray &text, int key, QByteArray &result)
{
    // Only the low byte of key is used: a key of 0x1234 XORs each byte with 0x34, and XORing twice
    // gives back the text.
    const char k = static_cast<char>(key & 0xFF);
    // New bytes go after what result already holds: with 2 bytes there and text "xy", result grows
    // to 4 bytes and only bytes 2 and 3 are written.
    const qsizetype start = result.size();
    result.resize(start + text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        result[start + i] = static_cast<char>(text[i] ^ k);
}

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
    const std::optional<QByteArray> stored = platform::readIniValue(file, section, key);
    if (!stored)
        return std::nullopt;
    return encoded(*stored);
}

QList<std::optional<QByteArray>> readEncodedValuesIfPresent(const QByteArray &section, const QList<QByteArray> &keys,
                                                            const QString &file)
{
    const QString path = file;
    // One read of the content serves every key, so all the values come from a single state of the
    // file.
    QList<std::optional<QByteArray>> values = platform::iniValues(platform::readIniContent(path), section, keys);
    decodeEach(values);
    return values;
}

EncodedFileSnapshot::EncodedFileSnapshot(const QString &file) : sections_(platform::readIniSections(file)) {}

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

std::optional<QByteArray> decodedValueIn(const QByteArray &content, const QByteArray &section, const QByteArray &key)
{
    const std::optional<QByteArray> stored = platform::iniValue(content, section, key);
    if (!stored)
        return std::nullopt;
    return encoded(*stored);
}

void setEncodedValuesIn(QByteArray &content, const QList<EncodedWrite> &writes)
{
    platform::iniSetValues(content, encodedWrites(writes));
}

void appendEncodedSectionIn(QByteArray &content, const QList<EncodedWrite> &writes)
{
    platform::iniAppendSection(content, encodedWrites(writes));
}

QByteArray readEncodedValue(const QByteArray &section, const QByteArray &key, const QString &file)
{
    // A missing key yields kMissingValue put through the same XOR, just as a stored value would
    // be.
    return readEncodedValueIfPresent(section, key, file).value_or(encoded(kMissingValue));
}

void writeEncodedValue(const QByteArray &section, const QByteArray &key, const QByteArray &value, const QString &file)
{
    refuseUnstorable(section, key, value);
    platform::writeIniValue(file, section, key, encoded(value));
}

void writeEncodedValues(const QList<EncodedWrite> &writes, const QString &file)
{
    platform::writeIniValues(file, encodedWrites(writes));
}

} // namespace larendo::access
