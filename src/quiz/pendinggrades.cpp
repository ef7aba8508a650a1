/*
 * Keeps on this computer, in the application-data folder, the grades and record lines that could
 * not be written to the course folder, and writes them later. Pending grades are stored as UTF-8
 * lines "folder | user | test | grade | ISO time"; kept record lines are four tab-separated hex
 * fields. saveOrKeep handles a failed save: it asks whether to retry and otherwise falls back to
 * the local file. The two replay functions write this course's entries and rewrite the file with
 * whatever is left. A pending grade is written only when the course's test log holds nothing newer
 * for that user and test.
 */
#include "pendinggrades.h"

#include "answerlog.h"
#include "grading.h"

#include "access/userregistry.h"
#include "platform/codec.h"
#include "platform/error.h"
#include "platform/textfile.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <type_traits>

namespace larendo::quiz {

namespace {

const QString kSeparator = QStringLiteral(" | ");

QString lineOf(const PendingGrade &g)
{
    // The time is kept in ISO form with its own UTC offset, so it reads back as the same instant.
    return QStringList{g.courseFolder, platform::fromAnsi(g.user), QString::fromLatin1(g.testName),
                       QString::number(g.grade), g.at.toOffsetFromUtc(g.at.offsetFromUtc()).toString(Qt::ISODate)}
        .join(kSeparator);
}

std::optional<PendingGrade> gradeOf(const QString &line)
{
    QStringList fields = line.split(kSeparator);
    if (fields.size() < 5)
        return std::nullopt;
    // The course folder is whatever stands before the last four fields.
    const QStringList tail = fields.mid(fields.size() - 4);
    fields.resize(fields.size() - 4);
    PendingGrade g;
    g.courseFolder = fields.join(kSeparator);
    bool encodable = false;
    // The user must be encodable by the ANSI codec, or the line is dropped.
    g.user = platform::toAnsi(tail[0], &encodable);
    g.testName = tail[1].toLatin1();
    bool number = false;
    g.grade = tail[2].toInt(&number);
    g.at = QDateTime::fromString(tail[3], Qt::ISODate);
    // Any unsound field drops the whole line: an empty folder or user, a test name for which
    // testIndex gives 0, a grade outside 1 ... 5, or an invalid time.
    if (g.courseFolder.isEmpty() || !encodable || g.user.isEmpty() || testIndex(g.testName) == 0 || !number
        || g.grade < 1 || g.grade > 5 || !g.at.isValid())
        return std::nullopt;
    return g;
}

QStringList linesOf(const QString &file)
{
    // A missing file means no lines; any other failed read raises, naming the file.
    const platform::FileRead read = platform::readDataFile(file);
    if (read.status == platform::FileRead::Missing)
        return {};
    if (read.status != platform::FileRead::Ok)
        platform::raise(platform::refusalMessage(file, read.reason));
    QStringList lines = platform::splitLines(QString::fromUtf8(read.bytes));
    // Blank lines are dropped, so a file ending in a newline adds no empty entry.
    lines.removeAll(QString());
    return lines;
}

// The lines of a kept file that parse, in their order.
template <typename Parse>
auto parsedLines(const QString &file, Parse parse)
{
    // The element type is whatever the parser's optional holds, so one template serves both
    // PendingGrade and KeptLine.
    QList<typename std::invoke_result_t<Parse, const QString &>::value_type> parsed;
    for (const QString &line : linesOf(file)) {
        if (const auto value = parse(line))
            parsed.append(*value);
    }
    return parsed;
}

void writeLines(const QString &file, const QStringList &lines)
{
    // An empty list removes the file rather than leaving an empty one; an already missing file is
    // fine.
    if (lines.isEmpty()) {
        if (QFileInfo::exists(file) && !QFile::remove(file))
            platform::raise(QStringLiteral("не удалось удалить файл «%1»").arg(QDir::toNativeSeparators(file)));
        return;
    }
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        platform::raise(QStringLiteral("не удалось создать папку «%1»").arg(QDir::toNativeSeparators(folder)));
    QString reason;
    // The whole file is replaced with every line ended by a newline.
    if (!platform::replaceFile(file, (lines.join(u'\n') + u'\n').toUtf8(), &reason))
        platform::raise(
            QStringLiteral("не удалось записать файл «%1»: %2").arg(QDir::toNativeSeparators(file), reason));
}

void appendLines(const QString &file, const QStringList &more)
{
    // Appending reads the whole file and rewrites it; lines already there are kept as they are,
    // whether or not they parse.
    QStringList lines = linesOf(file);
    lines += more;
    writeLines(file, lines);
}

bool sameFolder(const QString &a, const QString &b)
{
    // Two paths count as the same when they are equal once cleaned, or when both resolve to one
    // existing canonical path; a path that does not exist resolves to empty, so it matches only
    // textually.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return QDir::cleanPath(a) == QDir::cleanPath(b) || (!ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath());
}

// One line of the test log: "user | HH:mm:ss | dd.MM.yyyy | test | grade".
struct LogEntry {
    QByteArray user, testName;
    QDateTime at; // local time; invalid when the line does not say
    QByteArray line;
};

QList<LogEntry> readTestLog(const platform::Course &course, const QByteArray &logPath)
{
    QList<LogEntry> entries;
    if (logPath.isEmpty())
        return entries;
    const platform::FileRead read = platform::readDataFile(course.path(logPath));
    for (const QByteArray &line : platform::splitLines(read.bytes)) {
        const QList<QByteArray> f = line.split('|');
        // Only lines split into exactly five fields by '|' are taken.
        if (f.size() != 5)
            continue;
        // The log keeps the time before the date, so the two are swapped into the order of the
        // format; a malformed pair gives an invalid time.
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(f[2].trimmed() + ' ' + f[1].trimmed()),
                                                   QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        // Only the single space before the first separator is removed, so the user bytes compare
        // equal to g.user.
        entries.append({f[0].chopped(f[0].endsWith(' ') ? 1 : 0), f[3].trimmed(), at, line});
    }
    return entries;
}

// True when the log holds a grade of g's user and test newer than g.
bool newerInLog(const PendingGrade &g, const QList<LogEntry> &log)
{
    const auto sameTest = [&](const LogEntry &e) { return e.user == g.user && e.testName == g.testName; };
    // This rebuilds exactly the log line that the grade's own run would have written, in local
    // time.
    const QByteArray own = testLogLine(g.user, g.at.toLocalTime(), g.testName, g.grade);
    const auto mine = std::find_if(log.rbegin(), log.rend(), [&](const LogEntry &e) { return e.line == own; });
    if (mine != log.rend())
        return std::any_of(log.rbegin(), mine, sameTest); // anything after its own line
    // Its line never reached the log: a line of a later time is newer (to the second, as the log has it).
    const QDateTime at = g.at.toLocalTime();
    return std::any_of(log.begin(), log.end(), [&](const LogEntry &e) {
        // The pending time loses its milliseconds because the log keeps whole seconds: for
        // 10:00:05.700, a log line at 10:00:05 is not newer and one at 10:00:06 is.
        return sameTest(e) && e.at.isValid() && e.at > at.addMSecs(-at.time().msec());
    });
}

} // namespace

QString pendingGradesFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/pending-grades.txt");
}

QList<PendingGrade> readPendingGrades(const QString &file) { return parsedLines(file, gradeOf); }

void keepPendingGrades(const QString &file, const QList<PendingGrade> &grades)
{
    QStringList lines;
    for (const PendingGrade &g : grades)
        lines.append(lineOf(g));
    appendLines(file, lines);
}

QString saveFailureText(const QString &problem, bool keepFailed)
{
    if (keepFailed)
        return QStringLiteral("Оценки не записаны в папку курса и не сохранены на этом компьютере: %1\n\n"
                              "«Повторить» — попробовать записать их ещё раз; иначе оценки будут потеряны.")
            .arg(problem);
    return QStringLiteral("Оценки не записаны в папку курса: %1\n\n"
                          "«Повторить» — попробовать ещё раз; иначе оценки останутся на этом компьютере и будут "
                          "записаны при следующем запуске программы.")
        .arg(problem);
}

SaveOutcome saveOrKeep(const std::function<void()> &save, const QList<PendingGrade> &grades, const QString &file,
                       const std::function<SaveChoice(const QString &problem)> &ask)
{
    QString keepProblem;
    // Each pass tries to save. When the student declines a retry, the grades are kept locally
    // once; if keeping also fails, that problem is added and the student is asked again with the
    // text saying the grades will be lost.
    for (;;) {
        QString problem;
        try {
            save();
            return {};
        } catch (const platform::PlatformError &e) {
            problem = e.message();
        }
        if (!keepProblem.isEmpty())
            problem += QStringLiteral("; ") + keepProblem;
        if (ask(saveFailureText(problem, !keepProblem.isEmpty())) == SaveChoice::Retry)
            continue;
        // With no grades there is nothing to keep, so declining returns Kept; after a failed keep,
        // declining returns Lost.
        if (!keepProblem.isEmpty() || grades.isEmpty())
            return {grades.isEmpty() ? SaveOutcome::Kept : SaveOutcome::Lost, problem};
        try {
            keepPendingGrades(file, grades);
            return {SaveOutcome::Kept, problem};
        } catch (const platform::PlatformError &e) {
            keepProblem = e.message();
        }
    }
}

QString PendingReplay::note() const
{
    // The note is empty when nothing was written, so nothing needs to be shown.
    if (written.isEmpty())
        return {};
    QStringList items;
    for (const PendingGrade &g : written)
        items.append(QStringLiteral("%1 — тест %2, оценка %3 (%4)")
                         .arg(platform::fromAnsi(g.user))
                         .arg(testIndex(g.testName))
                         .arg(g.grade)
                         .arg(g.at.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))));
    return QStringLiteral("Записаны оценки, которые не удалось сохранить раньше:\n%1").arg(items.join(u'\n'));
}

PendingReplay replayPendingGrades(const QString &file, const platform::Course &course, const QByteArray &logPath)
{
    PendingReplay replay;
    QStringList lines;
    try {
        lines = linesOf(file);
    } catch (const platform::PlatformError &e) {
        replay.problem = e.message();
        return replay;
    }
    // This folder's grades, the latest of each user's test; the rest stays in the file.
    QStringList kept;
    QList<PendingGrade> latest;
    QList<PendingGrade> older;
    for (const QString &line : lines) {
        const std::optional<PendingGrade> g = gradeOf(line);
        if (!g || !sameFolder(g->courseFolder, course.root())) {
            kept.append(line);
            continue;
        }
        const auto same = std::find_if(latest.begin(), latest.end(), [&](const PendingGrade &p) {
            return p.user == g->user && p.testName == g->testName;
        });
        if (same == latest.end()) {
            latest.append(*g);
        } else if (same->at <= g->at) {
            older.append(*same);
            *same = *g;
        } else {
            older.append(*g);
        }
    }
    if (latest.isEmpty())
        return replay;

    QList<access::GradeWrite> writes;
    for (const PendingGrade &g : latest)
        writes.append({g.user, testIndex(g.testName), g.grade});
    try {
        std::optional<QList<LogEntry>> log; // read under the lock, once
        const QList<access::GradeWrite> written =
            access::saveGradesWhere(course, writes, [&](const access::GradeWrite &w) {
                // The log is read the first time the predicate runs, so a batch for which it never
                // runs reads no log.
                if (!log)
                    log = readTestLog(course, logPath);
                const auto g = std::find_if(latest.begin(), latest.end(), [&](const PendingGrade &p) {
                    return p.user == w.user && testIndex(p.testName) == w.index;
                });
                return !newerInLog(*g, *log);
            });
        // Each latest grade goes either to written or to superseded, depending on whether
        // saveGradesWhere returned a write for its user and test.
        for (const PendingGrade &g : latest) {
            const bool done = std::any_of(written.begin(), written.end(), [&](const access::GradeWrite &w) {
                return w.user == g.user && w.index == testIndex(g.testName);
            });
            (done ? replay.written : replay.superseded).append(g);
        }
        replay.superseded.append(older);
        // The file is rewritten only after the save succeeds; when saving raises, the file is left
        // as it was and the grades stay for the next start.
        writeLines(file, kept);
    } catch (const platform::PlatformError &e) {
        replay.problem = e.message();
    }
    return replay;
}

QString keptLinesFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/pending-lines.txt");
}

namespace {

QString keptLineText(const KeptLine &k)
{
    // Every field is hex-encoded, the folder through UTF-8, so a tab or newline inside a path or
    // line cannot break the format.
    return QStringList{QString::fromLatin1(k.courseFolder.toUtf8().toHex()), QString::number(int(k.kind)),
                       QString::fromLatin1(k.logPath.toHex()), QString::fromLatin1(k.line.toHex())}
        .join(u'\t');
}

std::optional<KeptLine> keptLineOf(const QString &text)
{
    const QStringList f = text.split(u'\t');
    bool ok = false;
    const int kind = f.value(1).toInt(&ok);
    // A line needs exactly four fields and a kind within 0 ... RunStep; anything else is left in
    // the file unread.
    if (f.size() != 4 || !ok || kind < 0 || kind > int(KeptKind::RunStep))
        return std::nullopt;
    return KeptLine{QString::fromUtf8(QByteArray::fromHex(f[0].toLatin1())), KeptKind(kind),
                    QByteArray::fromHex(f[2].toLatin1()), QByteArray::fromHex(f[3].toLatin1())};
}

} // namespace

QList<KeptLine> readKeptLines(const QString &file) { return parsedLines(file, keptLineOf); }

void keepLines(const QString &file, const QList<KeptLine> &lines)
{
    QStringList texts;
    for (const KeptLine &k : lines)
        texts.append(keptLineText(k));
    appendLines(file, texts);
}

LinesReplay replayKeptLines(const QString &file, const platform::Course &course,
                            const std::function<void(const KeptLine &)> &write)
{
    LinesReplay replay;
    QStringList lines;
    try {
        lines = linesOf(file);
    } catch (const platform::PlatformError &e) {
        replay.problem = e.message();
        return replay;
    }
    QStringList left;
    for (const QString &text : lines) {
        const std::optional<KeptLine> k = keptLineOf(text);
        // After the first refusal, this course's remaining lines are not tried, so what stays
        // keeps its order.
        if (!k || !sameFolder(k->courseFolder, course.root()) || !replay.problem.isEmpty()) {
            left.append(text); // another course's, one not understood, or after a refusal: kept in order
            continue;
        }
        try {
            write(*k);
            ++replay.written;
        } catch (const platform::PlatformError &e) {
            replay.problem = e.message();
            left.append(text);
        }
    }
    // The file is rewritten only when something was written; otherwise it stays exactly as it was
    // read.
    if (replay.written > 0) {
        try {
            writeLines(file, left);
        } catch (const platform::PlatformError &e) {
            replay.problem = e.message();
        }
    }
    return replay;
}

} // namespace larendo::quiz
