/*
 * Turns the bytes of a teacher's table into class rows and per-line problems, and after the server
 * has answered writes the teacher's report. Bytes go through decodedText and then csvRecords; each
 * record is then skipped, refused with a reason, or kept as a row. importReport lines up the
 * server's results with list.rows by index, merges them with the reading problems and sorts
 * everything by line.
 */
#include "classlist.h"

#include "csv.h"
#include "sourcetext.h"

#include "platform/error.h"
#include "platform/wholefile.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace larendo::admin {

namespace {

// A row of column names, as a teacher's table often begins.
bool isHeading(const CsvRecord &record)
{
    static const QStringList names = {QStringLiteral("имя"),          QStringLiteral("фио"),
                                      QStringLiteral("ученик"),       QStringLiteral("фамилия и имя"),
                                      QStringLiteral("фамилия, имя"), QStringLiteral("name"),
                                      QStringLiteral("student")};
    static const QStringList passwords = {QStringLiteral("пароль"), QStringLiteral("первый пароль"),
                                          QStringLiteral("password")};
    // Both columns must match after lowercasing; value() gives an empty field when a column is
    // missing, so a one-column row is never a heading.
    return names.contains(record.fields.value(0).text.toLower())
           && passwords.contains(record.fields.value(1).text.toLower());
}

} // namespace

ClassList readClassList(const QByteArray &bytes)
{
    ClassList list;
    const QList<CsvRecord> records = csvRecords(decodedText(bytes));
    bool first = true;
    for (const CsvRecord &r : records) {
        const QString name = r.fields.value(0).text;
        const QString password = r.fields.value(1).text;
        // Blank rows are dropped before the heading test, so the heading is the first non-blank
        // row even after empty lines.
        const bool blank =
            std::all_of(r.fields.begin(), r.fields.end(), [](const CsvField &f) { return f.text.trimmed().isEmpty(); });
        if (blank)
            continue;
        // std::exchange returns true only once, so only that first non-blank record may be taken
        // as a heading.
        if (std::exchange(first, false) && isHeading(r))
            continue;
        // Checked in order, with only the first reason kept. A password of blanks is empty once
        // trimmed, but a quoted " " stays a one-blank password.
        if (r.unclosedQuote)
            list.problems.append({r.line, QStringLiteral("кавычка не закрыта до конца файла")});
        else if (name.isEmpty())
            list.problems.append({r.line, QStringLiteral("нет имени ученика")});
        else if (password.isEmpty())
            list.problems.append({r.line, QStringLiteral("у ученика «%1» нет пароля").arg(name)});
        else
            list.rows.append({r.line, name, password});
    }
    return list;
}

ClassList readClassListFile(const QString &path)
{
    const platform::FileRead read = platform::readDataFile(path);
    switch (read.status) {
    case platform::FileRead::Ok:
        // Every case raises except Unreadable, which breaks out to the general message with its
        // reason.
        return readClassList(read.bytes);
    case platform::FileRead::Missing:
        platform::raise(QStringLiteral("Файл «%1» не найден").arg(QDir::toNativeSeparators(path)));
    case platform::FileRead::Refused:
        platform::raise(platform::refusalMessage(path, read.reason));
    case platform::FileRead::Unreadable:
        break;
    }
    platform::raise(
        QStringLiteral("Не удалось прочитать файл «%1»: %2").arg(QDir::toNativeSeparators(path), read.reason));
}

QString importReport(const ClassList &list, const QList<ImportedStudent> &results)
{
    QList<std::pair<int, QString>> refused;
    int registered = 0;
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (results[i].check.ok()) {
            ++registered;
            continue;
        }
        const ClassListRow row = list.rows.value(i);
        // The server's name comes first, and the row's name is used when the server's is empty.
        refused.append({row.line, QStringLiteral("Строка %1, «%2»: %3")
                                      .arg(row.line)
                                      .arg(results[i].name.isEmpty() ? row.name : results[i].name,
                                           access::refusalText(results[i].check))});
    }
    for (const ClassListProblem &p : list.problems)
        refused.append({p.line, QStringLiteral("Строка %1: %2.").arg(p.line).arg(p.reason)});
    // The stable sort puts server refusals and reading problems in file order; on an equal line,
    // refusals stay ahead.
    std::stable_sort(refused.begin(), refused.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    // Heading and blank rows are not counted: with 10 rows, 2 problems and 9 registered, the text
    // reads "9 из 12" followed by 3 refusals.
    QString text = QStringLiteral("Зарегистрировано учеников: %1 из %2.")
                       .arg(registered)
                       .arg(list.rows.size() + list.problems.size());
    if (refused.isEmpty())
        return text;
    text += QStringLiteral("\n\nНе приняты (%1):").arg(refused.size());
    for (const auto &[line, what] : refused)
        text += u'\n' + what;
    return text;
}

} // namespace larendo::admin
