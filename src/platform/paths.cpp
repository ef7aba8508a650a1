/*
 * Resolves a path whose components may differ in letter case from the names on disk.
 * resolveIgnoringCase walks it one component at a time and asks matchEntry to list the folder and
 * pick an entry equal without regard to case. Once a component matches nothing, the rest are kept
 * as written, since no folder below it exists to search.
 */
#include "paths.h"

#include <QDir>
#include <QFileInfo>

namespace larendo::platform {

namespace {

// Finds the entry of folder named like name in another letter case; empty when none.
QString matchEntry(const QString &folder, const QString &name)
{
    // Hidden and system entries are listed too, and the first case-insensitive match in listing
    // order is taken.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return {};
}

} // namespace

QString resolveIgnoringCase(const QString &nativePath)
{
    const QString path = QDir::fromNativeSeparators(nativePath);
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(path); // the file system itself ignores letter case
#endif
    // A path that exists exactly as written needs no folder listing.
    if (QFileInfo::exists(path))
        return QDir::toNativeSeparators(path);
    const bool absolute = path.startsWith(u'/');
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    bool stillExists = true;
    for (const QString &part : parts) {
        // A relative path starts its search in the current folder.
        const QString folder = current.isEmpty() ? QStringLiteral(".") : current;
        QString name = part;
        // "." and ".." pass through unchanged. After a miss, stillExists stays false and no later
        // component is looked up.
        if (stillExists && part != u"." && part != u".." && !QFileInfo::exists(folder + u'/' + part)) {
            const QString match = matchEntry(folder, part);
            if (match.isEmpty())
                stillExists = false;
            else
                name = match;
        }
        // This check keeps the root "/" from becoming "//" before the first name.
        if (!current.isEmpty() && !current.endsWith(u'/'))
            current += u'/';
        current += name;
    }
    // An input with no components, such as an empty relative path, is returned as given.
    if (current.isEmpty())
        current = path;
    return QDir::toNativeSeparators(current);
}

} // namespace larendo::platform
