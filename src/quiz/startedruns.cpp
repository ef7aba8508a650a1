/*
 * Writes and reads the runs file beside the test log, one line per event with its fields joined by
 * " | ". A begun line carries the token, the start time, the test, the minutes, the version, the
 * asked numbers and the user. Each answer adds an answer line, and an ended line closes the run,
 * with a "cut" field when the run was cut short. Reading goes through the lines in order and ties
 * answers and endings to their begun line by token. From this it finds a user's runs that never
 * ended and, for each user and test, whether the last ended run was cut short.
 */
#include "startedruns.h"

#include "answerlog.h"

#include "platform/codec.h"
#include "platform/error.h"
#include "platform/textfile.h"
#include "platform/wholefile.h"

#include <QHash>
#include <QRandomGenerator>

namespace larendo::quiz {

namespace {

constexpr char kSeparator[] = " | ";
// The start time is written without an offset and read back with this same format.
const QString kTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
constexpr char kCut[] = "cut";

QByteArray numbersText(const QList<int> &numbers)
{
    // Numbers are separated by spaces: {3, 1, 7} gives "3 1 7".
    QByteArray text;
    for (const int n : numbers) {
        if (!text.isEmpty())
            text += ' ';
        text += QByteArray::number(n);
    }
    return text;
}

std::optional<QList<int>> numbersOf(const QByteArray &text)
{
    QList<int> numbers;
    // Empty words from doubled spaces are skipped; any word that is not a number, or is negative,
    // fails the whole list.
    for (const QByteArray &word : text.split(' ')) {
        if (word.isEmpty())
            continue;
        bool ok = false;
        const int n = word.toInt(&ok);
        if (!ok || n < 0)
            return std::nullopt;
        numbers.append(n);
    }
    return numbers;
}

// The first count fields of a line; the last takes the rest, " | " and all.
QList<QByteArray> fieldsOf(QByteArrayView line, int count)
{
    QList<QByteArray> fields;
    qsizetype from = 0;
    // Splits at most count - 1 times, so the last field (the user in a begun line) may hold " | ";
    // a line with too few separators gives fewer fields, and callers check the size.
    while (fields.size() + 1 < count) {
        const qsizetype at = line.indexOf(QByteArrayView(kSeparator), from);
        if (at < 0)
            break;
        fields.append(line.sliced(from, at - from).toByteArray());
        // 3 is the length of the separator " | ".
        from = at + 3;
    }
    fields.append(line.sliced(from).toByteArray());
    return fields;
}

} // namespace

RunResult StartedRun::result() const
{
    RunResult r;
    r.testName = testName;
    r.total = static_cast<int>(asked.size());
    // Questions past the recorded answers count as wrong: correct [1, 0, 1] with 5 asked gives 2
    // correct and wrong questions 2, 4 and 5.
    for (int i = 0; i < r.total; ++i) {
        if (i < correct.size() && correct[i])
            ++r.correct;
        else
            r.wrongQuestions.append(i + 1);
    }
    r.grade = gradeFor(r.correct, r.total);
    return r;
}

QList<int> StartedRun::allChosen() const
{
    // Pads with 0 up to the asked count and drops any surplus: 4 asked with chosen {2, 5} gives
    // {2, 5, 0, 0}.
    QList<int> all = chosen.mid(0, asked.size());
    while (all.size() < asked.size())
        all.append(0);
    return all;
}

QByteArray newRunToken()
{
    // A random 64-bit value in hexadecimal, zero-padded to 16 digits so that every token has the
    // same width.
    return QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

QByteArray runsFileOf(const QByteArray &logPath) { return logPath + ".runs"; }

QByteArray begunLine(const StartedRun &run)
{
    return "begun" + QByteArray(kSeparator) + run.token + kSeparator + run.begun.toString(kTimeFormat).toLatin1()
           + kSeparator + run.testName + kSeparator + QByteArray::number(run.minutes) + kSeparator + run.version
           + kSeparator + numbersText(run.asked) + kSeparator + run.user;
}

QByteArray answerLine(const QByteArray &token, int chosen, bool correct)
{
    return "answer" + QByteArray(kSeparator) + token + kSeparator + QByteArray::number(chosen) + kSeparator
           + (correct ? "1" : "0");
}

QByteArray endedLine(const QByteArray &token, bool cutShort)
{
    // The cut mark is a third field; an ended line without it marks a normal end.
    return "ended" + QByteArray(kSeparator) + token + (cutShort ? QByteArray(kSeparator) + kCut : QByteArray());
}

void appendRunLine(const platform::Course &course, const QByteArray &logPath, const QByteArray &line)
{
    // Sends a single line to the runs file and raises PlatformError with the first problem, if
    // there is one.
    if (const QString problem = appendRecordLines(course, logPath, {{RecordLine::File::Runs, line}}).value(0);
        !problem.isEmpty())
        platform::raise(problem);
}

QList<StartedRun> unfinishedRunsIn(const QByteArray &content, const QByteArray &user)
{
    // Users are matched case-insensitively after their stored bytes are decoded.
    const QString wanted = platform::fromAnsi(user).toCaseFolded();
    QList<StartedRun> runs;
    QHash<QByteArray, qsizetype> open; // token → place in runs
    platform::forEachLine(content, [&](QByteArrayView line) {
        if (line.startsWith("begun | ")) {
            const QList<QByteArray> f = fieldsOf(line, 8);
            // A begun line of another user, or one with too few fields, is passed over.
            if (f.size() != 8 || platform::fromAnsi(f[7]).toCaseFolded() != wanted)
                return true;
            StartedRun run;
            run.token = f[1];
            run.begun = QDateTime::fromString(QString::fromLatin1(f[2]), kTimeFormat);
            run.testName = f[3];
            bool ok = false;
            run.minutes = f[4].toInt(&ok);
            const std::optional<QList<int>> asked = numbersOf(f[6]);
            // A run with an unreadable time or minutes, a test with no index, or no asked numbers
            // is dropped; its later answer lines then find no open token.
            if (!ok || !run.begun.isValid() || testIndex(run.testName) == 0 || !asked || asked->isEmpty())
                return true;
            run.version = f[5];
            run.asked = *asked;
            run.user = f[7];
            open.insert(run.token, runs.size());
            runs.append(run);
        } else if (line.startsWith("answer | ")) {
            const QList<QByteArray> f = fieldsOf(line, 4);
            const auto it = open.constFind(f.value(1));
            if (f.size() != 4 || it == open.cend())
                return true;
            StartedRun &run = runs[*it];
            // Answers beyond the asked count are ignored, so chosen and correct never grow past
            // asked.
            if (run.chosen.size() < run.asked.size()) {
                run.chosen.append(f[2].toInt());
                run.correct.append(f[3] == "1");
            }
        } else if (line.startsWith("ended | ")) {
            const QList<QByteArray> f = fieldsOf(line, 3);
            if (const auto it = open.constFind(f.value(1)); it != open.cend()) {
                // Clearing the token instead of removing the run keeps valid the places that open
                // holds for the other runs.
                runs[*it].token.clear(); // marks it ended; dropped below
                open.erase(it);
            }
        }
        return true;
    });
    // What remains are this user's runs with no ended line, in the order they were begun.
    runs.removeIf([](const StartedRun &r) { return r.token.isEmpty(); });
    return runs;
}

QList<StartedRun> readUnfinishedRuns(const platform::Course &course, const QByteArray &logPath, const QByteArray &user)
{
    const std::optional<QByteArray> content =
        platform::readRecordFile(course.path(runsFileOf(logPath)), QStringLiteral("файл хода тестирования"));
    // When no content was read, no runs are returned.
    return content ? unfinishedRunsIn(*content, user) : QList<StartedRun>();
}

CutShortRuns cutShortLastRunsIn(const QByteArray &content)
{
    struct Begun {
        QString user;
        QByteArray testName;
    };
    // Keyed by token for every user, so the ended line of any run can be traced to its user and
    // test.
    QHash<QByteArray, Begun> begun;               // by token
    QHash<QString, QHash<QByteArray, bool>> last; // user → test → the last ended run was cut short
    platform::forEachLine(content, [&](QByteArrayView line) {
        if (line.startsWith("begun | ")) {
            const QList<QByteArray> f = fieldsOf(line, 8);
            if (f.size() == 8)
                begun.insert(f[1], {platform::fromAnsi(f[7]).toCaseFolded(), f[3]});
        } else if (line.startsWith("ended | ")) {
            const QList<QByteArray> f = fieldsOf(line, 3);
            if (const auto it = begun.constFind(f.value(1)); it != begun.cend())
                last[it->user][it->testName] = f.value(2) == kCut;
        }
        return true;
    });
    CutShortRuns cut;
    // Keeps only the user and test pairs whose last ended run was cut short.
    for (auto user = last.cbegin(); user != last.cend(); ++user) {
        for (auto test = user->cbegin(); test != user->cend(); ++test) {
            if (*test)
                cut[user.key()].insert(test.key());
        }
    }
    return cut;
}

CutShortRuns readCutShortLastRuns(const platform::Course &course, const QByteArray &logPath)
{
    // Without a log path there is no runs file to read.
    if (logPath.isEmpty())
        return {};
    const platform::FileRead read = platform::readDataFile(course.path(runsFileOf(logPath)));
    // Any status other than Ok gives an empty set instead of an error.
    return read.status == platform::FileRead::Ok ? cutShortLastRunsIn(read.bytes) : CutShortRuns{};
}

} // namespace larendo::quiz
