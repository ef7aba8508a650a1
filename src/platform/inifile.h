#pragma once
// INI files as the Windows private-profile functions keep them, on any system.
//
// Reading accepts what they write and what people write by hand: LF, CR LF or
// lone CR line ends, blank lines, ";" comments, blanks around section and key
// names. Names match without regard to letter case (Latin and Cyrillic); a
// value comes back exactly as written after "=", at any length; where a name
// stands twice the first one counts. Writing produces their layout:
// "[name]" and "key=value" lines ended by CR LF, a new key at the end of its
// section, a new section at the end of the file, and leaves every other byte
// of the file as it was.
//
// The functions on QByteArray work in memory; the file functions are thin
// doors to them. All names and values are Windows-1251 bytes.
#include "filechange.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace larendo::platform {

std::optional<QByteArray> iniValue(const QByteArray &content, const QByteArray &section, const QByteArray &key);

// Values of many keys of one section, the section found once; each missing key gives nothing.
QList<std::optional<QByteArray>> iniValues(const QByteArray &content, const QByteArray &section,
                                           const QList<QByteArray> &keys);

bool iniHasSection(const QByteArray &content, const QByteArray &section);

// Every section of one content, found in one pass: a reader of many sections
// gets one state of the file and the answers iniValues gives on it, without a
// new scan of the content per section.
class IniSections {
public:
    explicit IniSections(QByteArray content = {});
    QList<std::optional<QByteArray>> values(const QByteArray &section, const QList<QByteArray> &keys) const;

private:
    struct Body {
        qsizetype begin; // the line after the header
        qsizetype end;   // the next header line, or the end of the content
    };
    QByteArray content_;
    QHash<QByteArray, Body> bodies_; // by case-folded name; the first section of a name counts
};

// The names of every section header, in file order, as written.
QList<QByteArray> iniSectionNames(const QByteArray &content);

// The names, as written, of the sections that hold key, in file order, from
// one pass over the content; a name that stands twice counts by its first section.
QList<QByteArray> iniSectionsWithKey(const QByteArray &content, const QByteArray &key);
// The same without a copy or a table of names: each section that holds key, a
// name that stands twice as often; visit returns false to stop.
void iniVisitSectionsWithKey(const QByteArray &content, const QByteArray &key,
                             const std::function<bool(QByteArrayView name)> &visit);
// Whether name, a section's name as it stands in content, is the first section of that name.
bool iniFirstOfItsName(const QByteArray &content, QByteArrayView name);

// Sets key in section, creating either as needed.
void iniSetValue(QByteArray &content, const QByteArray &section, const QByteArray &key, const QByteArray &value);

// Removes every section of that name: header, entries and the lines among them.
void iniEraseSection(QByteArray &content, const QByteArray &section);

struct IniWrite {
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

// Applies many writes in order, in time linear in the content and the writes;
// the result equals calling iniSetValue for each in turn.
void iniSetValues(QByteArray &content, const QList<IniWrite> &writes);

// Writes into one section that the content is known not to hold: the
// section goes to the end, as iniSetValues would put it, without a search.
void iniAppendSection(QByteArray &content, const QList<IniWrite> &writes);

// File doors. fullPath is a resolved native path (see dataPath). A missing
// file reads as empty content; a device, FIFO, folder or a file above the
// data file limit raises a Russian error naming it. A write replaces the file
// crash-safely and raises "Unable to write to <path>" when it cannot.
// The whole file for lookups: one that cannot be opened reads as empty.
QByteArray readIniContent(const QString &fullPath);
// The whole file for a change under its lock: one that exists but cannot be
// read raises "Unable to write to <path>", so it is never replaced by one that
// holds only the new entries.
QByteArray readIniFile(FileChange &change, const QString &fullPath);
// The same for a change that reads and writes only one section: when the
// change's memory knows the file and that section still stands where it did,
// only the section is read (on a share the rest of the file does not cross the
// network); the change may then write the file only in place, and is done
// again on the file read whole when it cannot.
QByteArray readIniFileForSection(FileChange &change, const QString &fullPath, const QByteArray &section);
void replaceIniFile(FileChange &change, const QString &fullPath, const QByteArray &content);
// Reads, changes and replaces a file that no other program changes meanwhile
// (without a lock): one value, or many in one replacement.
void writeIniValue(const QString &fullPath, const QByteArray &section, const QByteArray &key, const QByteArray &value);
void writeIniValues(const QString &fullPath, const QList<IniWrite> &writes);

} // namespace larendo::platform
