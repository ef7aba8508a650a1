/*
 * Reads CSV text into records of fields, each with the line it starts on, and writes CSV
 * documents. separatorOf picks the separator from the first line that has one. csvRecords then
 * walks the text one character at a time, tracking quotes and line numbers. csvField and
 * csvDocument make the written form, always with ";".
 */
#include "csv.h"

namespace larendo::admin {

namespace {

// The separator of the first line that has one: ";" as a spreadsheet set to
// Russian saves, then a tab, then ",".
QChar separatorOf(const QString &text)
{
    // Quotes toggle, so a separator inside quotes is not counted. The scan stops only at a line
    // break after some separator has been seen, so leading lines without one are passed over.
    bool quoted = false;
    int counts[3] = {};
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r') && (counts[0] || counts[1] || counts[2]))
            break;
        else if (!quoted && c == u';')
            ++counts[0];
        else if (!quoted && c == u'\t')
            ++counts[1];
        else if (!quoted && c == u',')
            ++counts[2];
    }
    // Any ";" wins over the others: "a,b;c" gives ";". With no separator at all, "," is used.
    return counts[0] ? u';' : counts[1] ? u'\t' : u',';
}

} // namespace

QList<CsvRecord> csvRecords(const QString &text)
{
    const QChar separator = separatorOf(text);
    QList<CsvRecord> records;
    CsvRecord record{1, {}, false};
    CsvField field;
    bool inQuotes = false;
    int line = 1;
    const auto endField = [&] {
        // Only unquoted fields are trimmed; a quoted field keeps its blanks.
        if (!field.quoted)
            field.text = field.text.trimmed();
        record.fields.append(field);
        field = {};
    };
    const auto endRecord = [&] {
        endField();
        records.append(record);
        // line has already been advanced, so the next record starts on the line after the break.
        record = {line, {}, false};
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field.text += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field.text += c;
                // Breaks inside quotes still advance the line count, keeping later line numbers
                // true to the file. CR LF counts once; a lone CR does not count.
                line += c == u'\n';
            }
        } else if (c == u'"' && field.text.trimmed().isEmpty()) {
            inQuotes = true;
            field.quoted = true;
            field.text.clear();
        } else if (c == separator) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            ++line;
            endRecord();
        } else if (!field.quoted) { // what follows a closing quote is left out
            field.text += c;
        }
    }
    record.unclosedQuote = inQuotes;
    // The last record is always added, so a text ending in a line break gives a final record with
    // one empty field.
    endRecord();
    return records;
}

QString csvField(QString text)
{
    // Checked before quoting: "=SUM(A1)" becomes "'=SUM(A1)".
    if (!text.isEmpty() && QStringLiteral("=+-@\t\r").contains(text.front()))
        text.prepend(u'\''); // a spreadsheet would run it as a formula
    // A comma is not quoted, since the written separator is ";".
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        text = u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return text;
}

QByteArray csvDocument(const QList<QStringList> &lines)
{
    QStringList joined;
    for (const QStringList &fields : lines)
        joined.append(fields.join(u';'));
    // The UTF-8 byte-order mark comes first, and the last line also ends in CR LF.
    return "\xEF\xBB\xBF" + joined.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

} // namespace larendo::admin
