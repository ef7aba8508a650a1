#include "answerlog.h"

#include "test.h"

#include "grading.h"
#include "startedruns.h"
#include "testfile.h"

#include "platform/error.h"
#include "platform/filelock.h"
#include "platform/textfile.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace larendo::quiz {

namespace {

constexpr char kSeparator[] = " | ";

// The reason of a failed append as the log's reader on a Russian screen wants
// it: the platform's short texts of sequential file access by their kind;
// every other error's text is already the program's own.
QString inRussian(const platform::PlatformError &error)
{
    switch (error.kind()) {
    case platform::ErrorKind::PathNotFound:
        return QStringLiteral("папка не найдена");
    case platform::ErrorKind::FileNotFound:
        return QStringLiteral("файл не найден");
    case platform::ErrorKind::AccessDenied:
        return QStringLiteral("нет доступа");
    case platform::ErrorKind::IoError:
        return QStringLiteral("ошибка ввода-вывода");
    case platform::ErrorKind::NotWritten:
    case platform::ErrorKind::HeldOpen:
    case platform::ErrorKind::Other:
        break;
    }
    return error.message();
}

QByteArray numbersText(const QList<int> &numbers)
{
    QByteArray text;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += QByteArray::number(numbers[i]);
    }
    return text;
}

// Whole numbers separated by blanks, appended to into; false at anything else.
bool readNumbers(const char *p, const char *end, QList<int> &into)
{
    into.clear();
    while (p < end) {
        while (p < end && *p == ' ')
            ++p;
        if (p == end)
            break;
        if (*p < '0' || *p > '9')
            return false;
        int n = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            n = n * 10 + (*p - '0');
            if (n > 100000)
                return false;
            ++p;
        }
        into.append(n);
    }
    return true;
}

// The last four fields of a line, found from its end: a user's name is
// never split, whatever it holds.
bool lastFields(const char *begin, const char *end, std::array<std::pair<const char *, const char *>, 3> &fields)
{
    const char *fieldEnd = end;
    for (int f = 2; f >= 0; --f) {
        const char *p = fieldEnd;
        while (p > begin && *(p - 1) != '|')
            --p;
        if (p == begin)
            return false;
        fields[static_cast<size_t>(f)] = {p, fieldEnd};
        fieldEnd = p - 1;
    }
    return true;
}

std::pair<const char *, const char *> trimmed(std::pair<const char *, const char *> f)
{
    while (f.first < f.second && *f.first == ' ')
        ++f.first;
    while (f.second > f.first && *(f.second - 1) == ' ')
        --f.second;
    return f;
}

// "dd.MM.yyyy HH:mm:ss" as yyyyMMddHHmmss, which orders as the moments do; 0
// for anything else. Read by hand: a file of a whole year is read at each opening.
qint64 momentKey(std::pair<const char *, const char *> field)
{
    const auto [p, end] = trimmed(field);
    constexpr char kShape[] = "00.00.0000 00:00:00";
    if (end - p != qsizetype(sizeof kShape) - 1)
        return 0;
    int digits[14];
    int n = 0;
    for (qsizetype i = 0; i < end - p; ++i) {
        if (kShape[i] != '0') {
            if (p[i] != kShape[i])
                return 0;
        } else if (p[i] < '0' || p[i] > '9') {
            return 0;
        } else {
            digits[n++] = p[i] - '0';
        }
    }
    // Day, month, year, then the time: the year first in the key.
    const int order[14] = {4, 5, 6, 7, 2, 3, 0, 1, 8, 9, 10, 11, 12, 13};
    qint64 key = 0;
    for (const int d : order)
        key = key * 10 + digits[d];
    return key;
}

QDateTime momentOfKey(qint64 key)
{
    if (key == 0)
        return {};
    const auto next = [&key] {
        const int part = int(key % 100);
        key /= 100;
        return part;
    };
    const int second = next(), minute = next(), hour = next(), day = next(), month = next();
    return QDateTime(QDate(int(key), month, day), QTime(hour, minute, second));
}

// The field that ends at the bar at bar, from the bar before it or the line's start.
std::pair<const char *, const char *> fieldBefore(const char *begin, const char *bar)
{
    const char *p = bar;
    while (p > begin && *(p - 1) != '|')
        --p;
    return {p, bar};
}

} // namespace

QByteArray testLogLine(const QByteArray &user, const QDateTime &at, const QByteArray &testName, int grade)
{
    return user + kSeparator + at.time().toString(u"HH:mm:ss").toLatin1() + kSeparator
           + at.date().toString(u"dd.MM.yyyy").toLatin1() + kSeparator + testName + kSeparator
           + QByteArray::number(grade);
}

void appendTestLog(const platform::Course &course, const QByteArray &logPath, const QByteArray &line)
{
    if (const QString problem = appendRecordLines(course, logPath, {{RecordLine::File::Log, line}}).value(0);
        !problem.isEmpty())
        platform::raise(problem);
}

QByteArray answersFileOf(const QByteArray &logPath) { return logPath + ".answers"; }

QByteArray answersLine(const QByteArray &user, const QDateTime &at, const QByteArray &testName,
                       const QList<int> &questions, const QList<int> &chosen, const QByteArray &version)
{
    QByteArray line = user + kSeparator + at.toString(u"dd.MM.yyyy HH:mm:ss").toLatin1() + kSeparator + testName
                      + kSeparator + numbersText(questions) + kSeparator + numbersText(chosen);
    if (!version.isEmpty())
        line += kSeparator + QByteArray("#") + version;
    return line;
}

void appendAnswersLine(const platform::Course &course, const QByteArray &logPath, const QByteArray &line)
{
    if (const QString problem = appendRecordLines(course, logPath, {{RecordLine::File::Answers, line}}).value(0);
        !problem.isEmpty())
        platform::raise(problem);
}

namespace {

QByteArray dataPathOf(const QByteArray &logPath, RecordLine::File file)
{
    switch (file) {
    case RecordLine::File::Log:
        break;
    case RecordLine::File::Answers:
        return answersFileOf(logPath);
    case RecordLine::File::Runs:
        return runsFileOf(logPath);
    }
    return logPath;
}

// What the line's reader is told when it is refused.
QString refusalOf(RecordLine::File file, const QString &path, const platform::PlatformError &e)
{
    if (file == RecordLine::File::Log)
        return QStringLiteral("Не удалось записать строку в журнал тестов \"%1\": %2").arg(path, inRussian(e));
    const QString failed = file == RecordLine::File::Answers
                               ? QStringLiteral("Не удалось записать ответы в файл")
                               : QStringLiteral("Не удалось записать ход тестирования в файл");
    // The lock is the log's: its failure is told of this file, which is what was not written.
    const QString why = e.kind() == platform::ErrorKind::NotWritten ? platform::writeFailureText(path) : e.message();
    return QStringLiteral("%1 \"%2\": %3").arg(failed, path, why);
}

// Raises what keeps the line from being tried at all, before any lock.
void checkTarget(RecordLine::File file, const QString &path)
{
    const bool folderThere = QFileInfo(path).dir().exists();
    if (file == RecordLine::File::Log) {
        // A missing folder is the append's own "Path not found", not the lock's failure to be made there.
        if (!folderThere)
            platform::raise(platform::ErrorKind::PathNotFound);
        return;
    }
    if (!folderThere)
        platform::raise(QStringLiteral("папка не найдена"));
    if (QFileInfo(path).isDir())
        platform::raise(QStringLiteral("на этом месте папка, а не файл"));
}

} // namespace

QStringList appendRecordLines(const platform::Course &course, const QByteArray &logPath, const QList<RecordLine> &lines)
{
    QStringList problems(lines.size());
    QList<QString> paths;
    QList<qsizetype> tried;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        paths.append(course.path(dataPathOf(logPath, lines[i].file)));
        try {
            checkTarget(lines[i].file, paths[i]);
            tried.append(i);
        } catch (const platform::PlatformError &e) {
            problems[i] = refusalOf(lines[i].file, paths[i], e);
        }
    }
    if (tried.isEmpty())
        return problems;
    // An appended line stays appended when the change is done again under a
    // fresh lock: only the lines not yet written are tried again.
    QList<bool> written(lines.size(), false);
    try {
        platform::withFileLock(course.path(logPath), course.fileMemory(), [&](platform::FileChange &change) {
            for (const qsizetype i : tried) {
                if (written[i])
                    continue;
                problems[i].clear();
                try {
                    platform::appendLine(change, paths[i], lines[i].line);
                    written[i] = true;
                } catch (const platform::PlatformError &e) {
                    problems[i] = refusalOf(lines[i].file, paths[i], e);
                }
            }
        });
    } catch (const platform::PlatformError &e) {
        for (const qsizetype i : tried) {
            if (!written[i])
                problems[i] = refusalOf(lines[i].file, paths[i], e);
        }
    }
    return problems;
}

int TestStats::leftOutRuns() const
{
    int n = 0;
    for (const VersionRuns &v : leftOut)
        n += v.runs;
    return n;
}

AnswersAnalysis analyseAnswers(const QByteArray &content, const CorrectAnswers &correctAnswers,
                               const std::optional<QByteArray> &onlyVersion)
{
    struct Seen {
        int runs = 0;
        qint64 first = 0; // momentKey of the first run
    };
    struct Collect {
        TestStats stats;
        QList<int> correct;            // by the test file
        QList<QuestionStats> byNumber; // [n - 1]
        QByteArray version;            // of the test file now
        QMap<QByteArray, Seen> versions;
    };
    QHash<QByteArray, Collect> tests;
    AnswersAnalysis analysis;
    QList<int> questions;
    QList<int> chosen;
    platform::forEachLine(content, [&](QByteArrayView line) {
        if (line.isEmpty())
            return true;
        const char *lineBegin = line.data();
        const char *lineEnd = lineBegin + line.size();
        // The test file's version, when the line ends with one; lines of older programs have none.
        QByteArray version;
        if (const qsizetype mark = line.lastIndexOf(QByteArrayView(" | #")); mark >= 0) {
            version = line.sliced(mark + 4).trimmed().toByteArray();
            lineEnd = lineBegin + mark;
        }
        std::array<std::pair<const char *, const char *>, 3> f;
        if (!lastFields(lineBegin, lineEnd, f) || !readNumbers(f[1].first, f[1].second, questions)
            || !readNumbers(f[2].first, f[2].second, chosen) || questions.isEmpty()
            || questions.size() != chosen.size()) {
            ++analysis.unreadLines;
            return true;
        }
        const auto name = trimmed(f[0]);
        const QByteArray testName(name.first, name.second - name.first);
        if (testIndex(testName) == 0) {
            ++analysis.unreadLines;
            return true;
        }
        auto it = tests.find(testName);
        if (it == tests.end()) {
            it = tests.insert(testName, {});
            it->stats.testName = testName;
            const CurrentTest current = correctAnswers(testName);
            it->version = current.version;
            it->stats.version = onlyVersion ? *onlyVersion : current.version;
            it->stats.keptVersion = current.keptVersion;
            if (!onlyVersion || *onlyVersion == current.version) {
                it->correct = current.correct;
            } else if (!current.keptVersion.isEmpty() && *onlyVersion == current.keptVersion) {
                it->correct = current.keptCorrect;
                it->stats.keyFromKeptCopy = true;
            } else { // an earlier version's key is gone with its file: its runs are shown without one
                it->stats.keyKnown = false;
            }
        }
        Collect &c = *it;
        Seen &seen = c.versions[version];
        ++seen.runs;
        if (const qint64 at = momentKey(fieldBefore(lineBegin, f[0].first - 1));
            at != 0 && (seen.first == 0 || at < seen.first))
            seen.first = at;
        // Runs of another version asked other questions, or the same ones with other keys.
        const QByteArray &shown = c.stats.version;
        if (version != shown && (onlyVersion || !c.version.isEmpty()))
            return true;
        int right = 0;
        for (qsizetype i = 0; i < questions.size(); ++i) {
            const int n = questions[i];
            const int a = chosen[i] <= 5 ? chosen[i] : 0;
            if (n < 1)
                continue;
            if (c.byNumber.size() < n)
                c.byNumber.resize(n);
            QuestionStats &q = c.byNumber[n - 1];
            q.number = n;
            q.correctAnswer = c.correct.value(n - 1, 0);
            ++q.asked;
            ++q.chosen[static_cast<size_t>(a)];
            if (a != 0 && a == q.correctAnswer) {
                ++q.correct;
                ++right;
            }
        }
        ++c.stats.runs;
        if (c.stats.keyKnown)
            c.stats.gradeSum += gradeFor(right, static_cast<int>(questions.size()));
        return true;
    });
    for (Collect &c : tests) {
        if (onlyVersion && c.stats.runs == 0)
            continue; // a test with no run of that version
        for (const QuestionStats &q : c.byNumber) {
            if (q.asked > 0)
                c.stats.questions.append(q);
        }
        const bool everyVersion = !onlyVersion && c.version.isEmpty(); // a test that cannot tell its version
        for (auto v = c.versions.cbegin(); v != c.versions.cend(); ++v) {
            if (everyVersion || v.key() == c.stats.version) {
                if (v->first != 0 && (!c.stats.firstRun.isValid() || momentOfKey(v->first) < c.stats.firstRun))
                    c.stats.firstRun = momentOfKey(v->first);
            } else {
                c.stats.leftOut.insert(v.key(), {v->runs, momentOfKey(v->first)});
            }
        }
        analysis.tests.append(c.stats);
    }
    std::sort(analysis.tests.begin(), analysis.tests.end(),
              [](const TestStats &a, const TestStats &b) { return testIndex(a.testName) < testIndex(b.testName); });
    return analysis;
}

CorrectAnswers courseCorrectAnswers(const platform::Course &course)
{
    return [course](const QByteArray &testName) {
        CurrentTest current;
        const auto keyOf = [&](const QByteArray &dataPath, QList<int> &correct, QByteArray &version) {
            const TestRead read = readTest(course.path(dataPath), testName);
            if (!read.test)
                return;
            for (const TestQuestion &q : read.test->questions)
                correct.append(q.correct);
            version = read.test->version;
        };
        keyOf(testFileOf(testName), current.correct, current.version);
        // The copy installing a test keeps of the one it replaced: byte for byte, so of the same version.
        keyOf(testFileOf(testName) + ".bak", current.keptCorrect, current.keptVersion);
        return current;
    };
}

AnswersAnalysis readAnswersAnalysis(const platform::Course &course, const QByteArray &logPath,
                                    const std::optional<QByteArray> &version)
{
    const std::optional<QByteArray> content =
        platform::readRecordFile(course.path(answersFileOf(logPath)), QStringLiteral("файл ответов"));
    return content ? analyseAnswers(*content, courseCorrectAnswers(course), version) : AnswersAnalysis();
}

} // namespace larendo::quiz
