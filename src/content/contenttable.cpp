/*
 * Turns a menu entry's target into a path in the course folder, and a presentation's UTF-8 command
 * line into Windows-1251 bytes.
 */
#include "contenttable.h"

#include "platform/codec.h"
#include "platform/course.h"

namespace larendo::content {

QString documentPath(const platform::Course &course, const char *target) { return course.path(QByteArray(target)); }

QByteArray commandLineBytes(const PresentationItem &item)
{
    return platform::toAnsi(QString::fromUtf8(item.commandLine));
}

} // namespace larendo::content
