#include "gradesheet.h"

#include "csv.h"

#include "access/cipher.h"
#include "access/userlist.h"
#include "access/userregistry.h"
#include "platform/codec.h"
#include "platform/convert.h"
#include "platform/error.h"
#include "platform/textfile.h"
#include "quiz/startedruns.h"
#include "quiz/testtakers.h"

namespace larendo::admin {

namespace {

// One grade of a user from its stored text: the grade, or kUnreadable with the reason appended to problems.
int gradeOf(const std::optional<QByteArray> &stored, int test, QStringList &problems)
{
    const QByteArray key = access::testKey(test);
    if (!stored) {
        problems.append(QStringLiteral("нет оценки %1").arg(QString::fromLatin1(key)));
        return kUnreadable;
    }
    // The low eight bits, as sign-in, the progress view and the unlocking read a grade.
    std::optional<int> value = platform::intOf(*stored);
    if (value)
        value = *value & 0xFF;
    if (!value) {
        problems.append(QStringLiteral("оценка %1 «%2» не является числом")
                            .arg(QString::fromLatin1(key), platform::fromAnsi(*stored)));
        return kUnreadable;
    }
    const int grade = *value;
    if (grade < 0 || grade > 5) {
        problems.append(
            QStringLiteral("оценка %1 равна %2, а должна быть от 0 до 5").arg(QString::fromLatin1(key)).arg(grade));
        return kUnreadable;
    }
    return grade;
}

// The keys a row reads: the password, whose presence tells a user's section, then one per test.
QList<QByteArray> rowKeys(const QList<int> &tests)
{
    QList<QByteArray> keys{"password"};
    for (const int test : tests)
        keys.append(access::testKey(test));
    return keys;
}

// A user's row from the values of rowKeys, read in one pass over their section.
GradeRow rowOf(const QByteArray &user, const QList<int> &tests, const QList<std::optional<QByteArray>> &values)
{
    GradeRow row;
    row.name = platform::fromAnsi(user);
    // A user without a password has no section of their own (or a broken one).
    if (!values[0]) {
        row.grades = QList<int>(tests.size(), kUnreadable);
        row.problem = QStringLiteral("нет записи пользователя в users.ini");
        return row;
    }
    QStringList problems;
    for (qsizetype i = 0; i < tests.size(); ++i)
        row.grades.append(gradeOf(values[i + 1], tests[i], problems));
    row.problem = problems.join(QStringLiteral("; "));
    return row;
}

QList<std::optional<double>> meansOf(const QList<GradeRow> &rows, qsizetype columns)
{
    QList<std::optional<double>> means;
    for (qsizetype c = 0; c < columns; ++c) {
        int sum = 0, count = 0;
        for (const GradeRow &row : rows) {
            if (row.grades[c] >= 1) {
                sum += row.grades[c];
                ++count;
            }
        }
        means.append(count > 0 ? std::optional<double>(double(sum) / count) : std::nullopt);
    }
    return means;
}

QString htmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

} // namespace

GradeSheet loadGradeSheet(const platform::Course &course, const QList<int> &tests, const QByteArray &testLogPath)
{
    GradeSheet sheet;
    sheet.tests = tests;
    // The registered users; where users.ini cannot tell, the list's names, each row saying why.
    QList<QByteArray> users;
    try {
        users = access::loadRegisteredUsers(course);
    } catch (const platform::PlatformError &) {
        users = access::loadUserList(course);
    }
    // One read of users.ini for the whole sheet, so that no sheet mixes two states of the file.
    std::optional<access::EncodedFileSnapshot> registry;
    QString failure;
    try {
        registry.emplace(course.path(QByteArray(access::kUserRegistryFile)));
    } catch (const platform::PlatformError &e) { // the file itself failed: say so in every row and go on
        failure = e.message();
    }
    const QList<QByteArray> keys = rowKeys(tests);
    for (const QByteArray &user : users) {
        if (user.isEmpty())
            continue;
        if (registry)
            sheet.rows.append(rowOf(user, tests, registry->valuesIfPresent(user, keys)));
        else
            sheet.rows.append({platform::fromAnsi(user), QList<int>(tests.size(), kUnreadable), failure});
    }
    // Registration stores test1 as 1: without a run of the user in the test log it was never taken.
    const qsizetype first = tests.indexOf(1);
    if (first >= 0) {
        const std::optional<quiz::TestTakers> takers = quiz::TestTakers::load(course, testLogPath, access::testKey(1));
        if (!takers)
            sheet.note = quiz::unreadableLogNote();
        for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
            GradeRow &row = sheet.rows[r];
            if (row.grades[first] == 1 && quiz::neverTaken(1, 1, platform::toAnsi(row.name), takers))
                row.grades[first] = kNotTaken;
        }
    }
    // Grades of runs cut short (the program killed, the power gone) and finished at the next sign-in.
    const quiz::CutShortRuns cut = quiz::readCutShortLastRuns(course, testLogPath);
    for (GradeRow &row : sheet.rows) {
        const QSet<QByteArray> tests = cut.value(row.name.toCaseFolded());
        QStringList notes;
        if (!row.problem.isEmpty())
            notes << row.problem;
        for (const int test : sheet.tests) {
            if (tests.contains(access::testKey(test)))
                notes << QStringLiteral("%1: последняя попытка прервана и завершена при входе, вопросы без ответа "
                                        "засчитаны как неверные")
                             .arg(testCaption(test));
        }
        row.problem = notes.join(QStringLiteral("; "));
    }
    sheet.means = meansOf(sheet.rows, tests.size());
    return sheet;
}

QString cellText(int grade)
{
    if (grade == kUnreadable)
        return QStringLiteral("?");
    return grade == kNotTaken ? quiz::kNotTakenText : QString::number(grade);
}

QString meanText(const std::optional<double> &mean)
{
    return mean ? QString::number(*mean, 'f', 2).replace(u'.', u',') : QString();
}

QString testCaption(int test) { return QStringLiteral("Тест №%1").arg(test); }

QByteArray gradeSheetCsv(const GradeSheet &sheet)
{
    QList<QStringList> lines;
    QStringList header{kNameCaption};
    for (const int test : sheet.tests)
        header.append(testCaption(test));
    header.append(kProblemCaption);
    lines.append(header);
    for (const GradeRow &row : sheet.rows) {
        QStringList fields{csvField(row.name)};
        for (const int grade : row.grades)
            fields.append(cellText(grade));
        fields.append(csvField(row.problem));
        lines.append(fields);
    }
    QStringList means{kMeanCaption};
    for (const std::optional<double> &mean : sheet.means)
        means.append(meanText(mean));
    means.append(QString());
    lines.append(means);
    if (!sheet.note.isEmpty())
        lines.append(QStringList{csvField(sheet.note)});
    return csvDocument(lines);
}

void saveGradeSheetCsv(const GradeSheet &sheet, const QString &fullPath)
{
    platform::saveText(fullPath, gradeSheetCsv(sheet));
}

QString gradeSheetHtml(const GradeSheet &sheet, const QDateTime &at)
{
    QString html =
        QStringLiteral("<html><body><h2>Ведомость</h2><p>Составлена %1 в %2. Пользователей: %3.</p>"
                       "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\"><tr><th>%4</th>")
            .arg(at.date().toString(u"dd.MM.yyyy"), at.time().toString(u"HH:mm"))
            .arg(sheet.rows.size())
            .arg(kNameCaption);
    for (const int test : sheet.tests)
        html += QStringLiteral("<th>%1</th>").arg(testCaption(test));
    html += QStringLiteral("<th>%1</th></tr>").arg(kProblemCaption);
    for (const GradeRow &row : sheet.rows) {
        html += QStringLiteral("<tr><td>%1</td>").arg(htmlEscaped(row.name));
        for (const int grade : row.grades)
            html += QStringLiteral("<td align=\"center\">%1</td>").arg(cellText(grade));
        html += QStringLiteral("<td>%1</td></tr>").arg(htmlEscaped(row.problem));
    }
    html += QStringLiteral("<tr><th align=\"left\">%1</th>").arg(kMeanCaption);
    for (const std::optional<double> &mean : sheet.means)
        html += QStringLiteral("<th>%1</th>").arg(meanText(mean));
    html += QStringLiteral("<th></th></tr></table>");
    if (!sheet.note.isEmpty())
        html += QStringLiteral("<p>%1</p>").arg(htmlEscaped(sheet.note));
    return html + QStringLiteral("</body></html>");
}

} // namespace larendo::admin
