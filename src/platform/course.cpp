/*
 * Turns course data paths into file-system paths under an absolute, cleaned root, each resolved
 * through resolveIgnoringCase.
 */
#include "course.h"

#include "codec.h"
#include "filechange.h"
#include "paths.h"

#include <QDir>

namespace larendo::platform {

Course::Course(QString root)
    : root_(QDir::cleanPath(QDir(root).absolutePath())), fileMemory_(std::make_shared<FileMemory>())
{
}

QString Course::path(const QString &dataPath) const
{
    QString relative = dataPath;
    relative.replace(u'\\', u'/');
    // A leading backslash marks the path as root-relative even though it looks absolute after
    // conversion: "\data\x.ini" becomes root + "/data/x.ini", while "/abs/x.ini" is kept.
    if (!dataPath.startsWith(u'\\') && QDir::isAbsolutePath(relative))
        return resolveIgnoringCase(relative);
    if (relative.startsWith(u'/'))
        relative.remove(0, 1);
    return resolveIgnoringCase(root_ + u'/' + relative);
}

// The bytes are decoded as Windows-1251 first.
QString Course::path(const QByteArray &dataPath) const { return path(fromAnsi(dataPath)); }

} // namespace larendo::platform
