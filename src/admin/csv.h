#pragma once
// CSV for a spreadsheet set to Russian, as every export of the program writes
// it: UTF-8 with a byte-order mark, ";" between fields, CR LF lines; and
// read back as spreadsheets save it, whatever their separator.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace larendo::admin {

// A field quoted when it holds ";", a quote or a line break; one that a
// spreadsheet would take for a formula gets a leading "'".
QString csvField(QString text);

// The document of lines whose fields are already made fields.
QByteArray csvDocument(const QList<QStringList> &lines);

struct CsvField {
    QString text; // an unquoted field without its edge blanks
    bool quoted = false;
};

struct CsvRecord {
    int line = 0; // the line it begins on, from 1
    QList<CsvField> fields;
    bool unclosedQuote = false; // a quote still open at the end of the text
};

// The records of a text: the separator is the first line's ";", else a tab,
// else ","; quoted fields may hold separators, line breaks and doubled quotes.
QList<CsvRecord> csvRecords(const QString &text);

} // namespace larendo::admin
