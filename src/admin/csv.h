#pragma once
// CSV for a spreadsheet set to Russian, as every export of the program writes
// it: UTF-8 with a byte-order mark, ";" between fields, CR LF lines.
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

} // namespace larendo::admin
