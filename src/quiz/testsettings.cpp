/*
 * Moves a test's settings between three forms: the keys of section inf in a test file, the writes
 * that store them back, and the text typed in the authoring window. Reading and parsing follow the
 * same steps. Each value is checked against its range, the first bad value becomes the problem,
 * and any problem returns default settings, so a half-read set is never used. The draw count is
 * bounded by the file's vsego when read from the file and by the caller's questionTotal when
 * typed.
 */
#include "testsettings.h"

#include "platform/codec.h"
#include "platform/convert.h"
#include "platform/inifile.h"

#include <limits>
#include <optional>

namespace larendo::quiz {

namespace {

constexpr char kSection[] = "inf";
constexpr char kShuffleQuestions[] = "shuffleq";
constexpr char kShuffleAnswers[] = "shufflea";
constexpr char kDraw[] = "draw";
constexpr char kMinutes[] = "minutes";
constexpr char kReview[] = "review";

QString badValue(const char *key, const QByteArray &value)
{
    return QStringLiteral("В файле теста в разделе inf ключ %1 имеет недопустимое значение \"%2\"")
        .arg(QLatin1String(key), platform::fromAnsi(value));
}

// A stored whole number within [low, high]; nothing for anything else.
std::optional<int> numberIn(const QByteArray &value, int low, int high)
{
    const std::optional<int> n = platform::intOf(value);
    if (!n || *n < low || *n > high)
        return std::nullopt;
    return n;
}

} // namespace

SettingsRead readTestSettingsIn(const QByteArray &content)
{
    SettingsRead read;
    TestSettings &s = read.settings;
    // Every value is read through access::decodedValueIn, so the comparisons below work on decoded
    // text, not on the bytes the file holds.
    const auto value = [&](const char *key) { return access::decodedValueIn(content, kSection, key); };
    const auto flag = [&](const char *key, bool &into) {
        const std::optional<QByteArray> v = value(key);
        if (!v)
            return;
        // Only "0" and "1" are accepted. Any other value becomes the problem (only the first
        // problem is kept) and reads as false, though the whole set is reset at the end anyway.
        if (*v != "0" && *v != "1" && read.problem.isEmpty())
            read.problem = badValue(key, *v);
        into = *v == "1";
    };
    // A present value must be a whole number in [0, high]. An absent key leaves the default
    // untouched.
    const auto number = [&](const char *key, int high, int &into) {
        const std::optional<QByteArray> v = value(key);
        if (!v)
            return;
        const std::optional<int> n = numberIn(*v, 0, high);
        if (!n && read.problem.isEmpty())
            read.problem = badValue(key, *v);
        into = n.value_or(0);
    };
    flag(kShuffleQuestions, s.shuffleQuestions);
    flag(kShuffleAnswers, s.shuffleAnswers);
    // The draw is bounded by the file's question count. With vsego 10, draw 12 is a problem and
    // draw 10 passes. A missing or unreadable vsego gives a bound of 0, so then only draw 0 is
    // accepted.
    const std::optional<int> total = platform::intOf(value("vsego").value_or(QByteArray()));
    number(kDraw, total.value_or(0), s.draw);
    number(kMinutes, kMaxMinutes, s.minutes);
    int review = 0;
    // The bound of 2 keeps the cast below on one of Review's three values: 0 None, 1 Wrong, 2
    // WrongWithCorrect.
    number(kReview, 2, review);
    s.review = static_cast<Review>(review);
    // Any problem resets everything, so a caller that ignores the problem still gets the settings
    // of a file that has none.
    if (!read.problem.isEmpty())
        read.settings = {};
    return read;
}

SettingsRead readTestSettings(const QString &path) { return readTestSettingsIn(platform::readIniContent(path)); }

QList<access::EncodedWrite> testSettingsWrites(const TestSettings &s)
{
    // Every key is written each time, with draw and minutes as 0 when off, so turned-off settings
    // overwrite values stored before.
    return {
        {kSection, kShuffleQuestions, s.shuffleQuestions ? "1" : "0"},
        {kSection, kShuffleAnswers, s.shuffleAnswers ? "1" : "0"},
        {kSection, kDraw, QByteArray::number(s.draw)},
        {kSection, kMinutes, QByteArray::number(s.minutes)},
        {kSection, kReview, QByteArray::number(static_cast<int>(s.review))},
    };
}

std::optional<int> typedCount(const QString &text, int low, int high)
{
    bool ok = false;
    // QString::toInt fails on text that is not a whole number or does not fit in int, so a huge
    // count comes out as nothing instead of wrapping.
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

SettingsParse parseTestSettings(const SettingsInput &input, int questionTotal)
{
    SettingsParse parse;
    TestSettings &s = parse.settings;
    s.shuffleQuestions = input.shuffleQuestions;
    s.shuffleAnswers = input.shuffleAnswers;
    s.review = input.review;
    const QString draw = input.draw.trimmed();
    if (!draw.isEmpty()) {
        // No real upper bound is set here, so a count that is too large gets its own message below
        // instead of the generic one.
        const std::optional<int> typed = typedCount(draw, 1, std::numeric_limits<int>::max());
        const int k = typed.value_or(0);
        if (!typed) {
            parse.problem = QStringLiteral("Число задаваемых вопросов должно быть целым числом от 1 до %1 "
                                           "(пустое поле — задавать все вопросы).")
                                .arg(questionTotal);
        } else if (k > questionTotal) {
            parse.problem =
                QStringLiteral("Нельзя задавать %1 вопросов: в тесте их всего %2.").arg(k).arg(questionTotal);
        } else {
            // Asking for every question is stored as 0. With 12 questions, typing 12 gives draw 0
            // and typing 5 gives 5.
            s.draw = k == questionTotal ? 0 : k;
        }
    }
    const QString minutes = input.minutes.trimmed();
    // Minutes are checked only while no problem is set, so only the draw's message is reported
    // when both fields are wrong. The lower bound of 1 refuses a typed 0.
    if (parse.problem.isEmpty() && !minutes.isEmpty()) {
        const std::optional<int> m = typedCount(minutes, 1, kMaxMinutes);
        if (!m)
            parse.problem = QStringLiteral("Ограничение времени должно быть целым числом минут от 1 до %1 "
                                           "(пустое поле — без ограничения).")
                                .arg(kMaxMinutes);
        else
            s.minutes = *m;
    }
    if (!parse.problem.isEmpty())
        parse.settings = {};
    return parse;
}

} // namespace larendo::quiz
