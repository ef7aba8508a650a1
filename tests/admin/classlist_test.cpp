// A class list as a spreadsheet saves it, and the teacher's report of its import.
#include "admin/classlist.h"

#include "platform/codec.h"

#include <gtest/gtest.h>

using namespace larendo::admin;

namespace {

// Flattens a parsed list into one comparable string: each accepted row as line:name=password, then
// each left-out row as line!reason, joined with '|'.
QString rowsOf(const ClassList &list)
{
    QStringList rows;
    for (const ClassListRow &r : list.rows)
        rows << QStringLiteral("%1:%2=%3").arg(r.line).arg(r.name, r.password);
    for (const ClassListProblem &p : list.problems)
        rows << QStringLiteral("%1!%2").arg(p.line).arg(p.reason);
    return rows.join(u'|');
}

} // namespace

TEST(ClassList, RowsAreReadAsASpreadsheetSavesThem)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        // Line numbers are those of the file, counting heading and blank lines, so they can be
        // reported back to the teacher.
        const char *rows; // UTF-8: "line:name=password", then "line!reason" for each row left out
    } const cases[] = {
        {"utf8-mark-semicolons-heading",
         "\xEF\xBB\xBF"
         "ФИО;Пароль\r\nИванов Пётр;п1\r\nПетров;p2\r\n",
         "2:Иванов Пётр=п1|3:Петров=p2"},
        {"windows-1251-commas", larendo::platform::toAnsi(QStringLiteral("Иванов,пароль\nСидоров,x\n")),
         "1:Иванов=пароль|2:Сидоров=x"},
        {"tabs-and-blank-rows", "a\tb\n\n\t\nc\td\n", "1:a=b|4:c=d"},
        // A quoted field keeps its separators, quotes and blanks; others lose the blanks around them.
        {"quotes", "\" Smith; J. \";\"say \"\"hi\"\"\"\n  Lee  ;  pw  \n", "1: Smith; J. =say \"hi\"|2:Lee=pw"},
        {"a-line-break-in-quotes", "\"two\nlines\";pw\nnext;pw\n", "1:two\nlines=pw|3:next=pw"},
        {"more-columns", "Иванов;pw;7Б;note\n", "1:Иванов=pw"},
        {"left-out", "Иванов\n;pw\nПетров;\"\"\n\"open;pw\n",
         "1!у ученика «Иванов» нет пароля|2!нет имени ученика|3!у ученика «Петров» нет пароля|4!кавычка не закрыта до "
         "конца файла"},
        {"a-heading-only-first", "Name;Password\nName;Password\n", "2:Name=Password"},
    };
    // SCOPED_TRACE labels any failure with the case name, since all cases share one assertion.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowsOf(readClassList(c.bytes)), QString::fromUtf8(c.rows));
    }
}

TEST(ClassList, TheReportCountsTheStudentsAndNamesEachRowRefusedInTheFilesOrder)
{
    const ClassList list = readClassList("Иванов;pw\nбез пароля\nПетров;pw\nADMIN;pw\n");
    using larendo::access::Refusal;
    // Results are given for the parsed rows only, in their order, each with the refusal
    // registration returned.
    const QList<ImportedStudent> results = {
        {QStringLiteral("Иванов"), {Refusal::None}},
        {QStringLiteral("Петров"), {Refusal::AlreadyRegistered}},
        {QStringLiteral("ADMIN"), {Refusal::AdministratorName}},
    };
    // The total counts every line, 4, not just the parsed rows. Parse problems and registration
    // refusals are interleaved by line number, and each refusal reuses refusalText.
    EXPECT_EQ(importReport(list, results),
              QStringLiteral("Зарегистрировано учеников: 1 из 4.\n\nНе приняты (3):\n"
                             "Строка 2: у ученика «без пароля» нет пароля.\n"
                             "Строка 3, «Петров»: Пользователь с таким именем уже зарегистрирован.\n"
                             "Строка 4, «ADMIN»: ")
                  + larendo::access::refusalText({Refusal::AdministratorName}));
    // When nothing is refused, the report is only the count line, with no list section.
    EXPECT_EQ(importReport(readClassList("a;b\n"), {{QStringLiteral("a"), {}}}),
              QStringLiteral("Зарегистрировано учеников: 1 из 1."));
}
