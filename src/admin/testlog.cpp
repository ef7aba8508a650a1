#include "testlog.h"

#include "platform/codec.h"
#include "platform/textfile.h"

namespace larendo::admin {

QStringList loadTestLogLines(const platform::Course &course, const QByteArray &testLogPath)
{
    const QList<QByteArray> bytes = platform::loadLines(course.path(testLogPath));
    if (bytes.isEmpty())
        return {};
    // Decoded in one piece: a decoder for each of a hundred thousand lines costs more than the reading.
    return platform::fromAnsi(bytes.join('\n')).split(u'\n');
}

} // namespace larendo::admin
