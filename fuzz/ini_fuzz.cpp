// The INI editor on arbitrary content: every lookup agrees with the others,
// a write reads back and changes no other entry, many writes at once equal
// the same writes one by one, and an erased section is gone.
#include "platform/codec.h"
#include "platform/inifile.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

using namespace larendo::platform;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort(); // libFuzzer keeps the input that got here
}

QByteArray bytes(FuzzedDataProvider &in, size_t maxLength)
{
    const std::string s = in.ConsumeRandomLengthString(maxLength);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A section name a header can carry: no "]" and no line break.
QByteArray sectionName(QByteArray name)
{
    name.replace(']', '_').replace('\r', '_').replace('\n', '_');
    return name;
}

// A key a line can carry and read back: no "=" or break, no blanks around it,
// and neither a comment's ";" nor a header's "[" first.
QByteArray keyName(QByteArray key)
{
    key.replace('=', '_').replace('\r', '_').replace('\n', '_');
    while (!key.isEmpty() && isBlank(key.front()))
        key.remove(0, 1);
    while (!key.isEmpty() && isBlank(key.back()))
        key.chop(1);
    if (!key.isEmpty() && (key.front() == ';' || key.front() == '['))
        key.prepend('k');
    return key;
}

QByteArray valueText(QByteArray value)
{
    value.replace('\r', ' ').replace('\n', ' ');
    return value;
}

struct Probe {
    QList<QByteArray> sections;
    QList<QByteArray> keys;
};

// Every lookup of the probe's sections and keys, checked for agreement between
// the single, many-key and whole-file readers.
QList<QList<std::optional<QByteArray>>> lookups(const QByteArray &content, const Probe &probe)
{
    const IniSections index(content);
    QList<QList<std::optional<QByteArray>>> all;
    for (const QByteArray &section : probe.sections) {
        const QList<std::optional<QByteArray>> values = iniValues(content, section, probe.keys);
        check(index.values(section, probe.keys) == values);
        for (qsizetype i = 0; i < probe.keys.size(); ++i)
            check(iniValue(content, section, probe.keys[i]) == values[i]);
        all.append(values);
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    QByteArray content = bytes(in, 4096);
    Probe probe;
    probe.sections = iniSectionNames(content);
    probe.keys = {"k", "", "password"};
    for (int i = 0; i < 3; ++i) {
        probe.sections.append(sectionName(bytes(in, 16)));
        probe.keys.append(keyName(bytes(in, 16)));
    }
    QList<QList<std::optional<QByteArray>>> before = lookups(content, probe);

    QList<IniWrite> writes;
    QByteArray oneByOne = content;
    while (in.remaining_bytes() > 0 && writes.size() < 16) {
        const bool erase = in.ConsumeIntegralInRange(0, 7) == 0;
        const QByteArray section =
            in.ConsumeBool() && !probe.sections.isEmpty()
                ? probe.sections[in.ConsumeIntegralInRange<qsizetype>(0, probe.sections.size() - 1)]
                : sectionName(bytes(in, 16));
        if (erase) {
            QByteArray erased = oneByOne;
            iniEraseSection(erased, section);
            check(!iniHasSection(erased, section));
            continue;
        }
        const QByteArray key = keyName(bytes(in, 16));
        const QByteArray value = valueText(bytes(in, 32));
        iniSetValue(oneByOne, section, key, value);
        writes.append({section, key, value});
        check(iniValue(oneByOne, section, key) == value);
        // No other entry changed.
        const QList<QList<std::optional<QByteArray>>> after = lookups(oneByOne, probe);
        for (qsizetype s = 0; s < probe.sections.size(); ++s) {
            for (qsizetype k = 0; k < probe.keys.size(); ++k) {
                if (equalsIgnoreCaseAnsi(probe.sections[s], section) && equalsIgnoreCaseAnsi(probe.keys[k], key))
                    before[s][k] = value;
                check(after[s][k] == before[s][k]);
            }
        }
    }
    QByteArray batched = content;
    iniSetValues(batched, writes);
    check(batched == oneByOne);
    return 0;
}
