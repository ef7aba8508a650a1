#include "csv.h"

namespace larendo::admin {

QString csvField(QString text)
{
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
        text.prepend(u'\''); // a spreadsheet would run it as a formula
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        text = u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return text;
}

QByteArray csvDocument(const QList<QStringList> &lines)
{
    QStringList joined;
    for (const QStringList &fields : lines)
        joined.append(fields.join(u';'));
    return "\xEF\xBB\xBF" + joined.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

} // namespace larendo::admin
