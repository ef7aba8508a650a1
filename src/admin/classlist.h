#pragma once
// A class list the teacher registers at once on the class server: a table of
// two columns, each student's name and first password, as a spreadsheet
// saves it (CSV with ";", "," or a tab between fields; UTF-8 or Windows-1251).
#include "access/userregistry.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace larendo::admin {

struct ClassListRow {
    int line = 0; // in the file, from 1
    QString name;
    QString password;
};

// A row left out, and why, in Russian.
struct ClassListProblem {
    int line = 0;
    QString reason;
};

struct ClassList {
    QList<ClassListRow> rows;
    QList<ClassListProblem> problems;
};

// The rows of the file's bytes. A first row of column names («Имя; Пароль»,
// «ФИО; Пароль», "Name; Password" ...), blank rows and columns after the
// second are left out; a field in quotes is kept as it stands, any other
// without the blanks around it.
ClassList readClassList(const QByteArray &bytes);
// The same from a file; raises with a Russian text when it cannot be read.
ClassList readClassListFile(const QString &path);

// What became of one row on the server.
struct ImportedStudent {
    QString name;
    access::NewUserCheck check; // ok(): registered
};

// For the teacher: how many came in, then each row refused or left out with
// its reason, in the file's order (results: the server's answer to list.rows, in order).
QString importReport(const ClassList &list, const QList<ImportedStudent> &results);

} // namespace larendo::admin
