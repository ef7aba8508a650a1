/*
 * Turns a test file's content into the Test value a run works from, or into a problem text the
 * student reads when a run cannot begin. testOf checks in a fixed order: content present, vsego
 * present, an integer, at least 1, every section 1 ... vsego present, settings understood. The
 * first failure fills problem and leaves test empty. Only then does it read each question's keys
 * through the encoded snapshot and fingerprint the raw bytes with testVersion; readTest only
 * supplies the content from disk.
 */
#include "test.h"

#include "grading.h"
#include "testfile.h"

#include "access/cipher.h"
#include "platform/convert.h"
#include "platform/inifile.h"
#include "platform/textfile.h"
#include "platform/wholefile.h"

#include <QCryptographicHash>
#include <QSet>

namespace larendo::quiz {

namespace {

// testOf indexes the values by this order: v[0] is the question, v[1] ... v[5] the answers, v[6]
// the correct number.
const QList<QByteArray> kQuestionKeys = {"q", "a1", "a2", "a3", "a4", "a5", "ap"};

// "1" ... "5" as the answer's number; anything else names no answer.
int answerNumber(const QByteArray &stored)
{
    // Exactly one byte from "1" to "5" counts: "3" gives 3, while "0", "6", "12" or an empty value
    // give 0, which a Test reads as no correct answer.
    return stored.size() == 1 && stored[0] >= '1' && stored[0] <= '5' ? stored[0] - '0' : 0;
}

// The test as the menu names it.
QString testCaption(const QByteArray &testName)
{
    // A positive index from testIndex gives the numbered caption; otherwise the raw name is shown,
    // read as Latin-1.
    const int index = testIndex(testName);
    return index > 0 ? QStringLiteral("Тестирование №%1").arg(index) : QString::fromLatin1(testName);
}

} // namespace

TestRead testOf(const std::optional<QByteArray> &content, const QByteArray &testName, const QString &path)
{
    TestRead read;
    if (!content) {
        read.problem = QStringLiteral("Файл теста \"%1\" не найден").arg(path);
        return read;
    }
    const access::EncodedFileSnapshot file = access::EncodedFileSnapshot::ofContent(*content);
    // valuesIfPresent returns one entry per key asked, so front() is vsego, nullopt when the key
    // is absent.
    const std::optional<QByteArray> total = file.valuesIfPresent("inf", {"vsego"}).front();
    if (!total) {
        read.problem =
            QStringLiteral("В файле теста \"%1\" не указано число вопросов (раздел inf, ключ vsego)").arg(path);
        return read;
    }
    const std::optional<int> count = platform::intOf(*total);
    if (!count) {
        read.problem = QStringLiteral("В файле теста \"%1\" число вопросов не является целым числом").arg(path);
        return read;
    }
    if (*count < 1) {
        read.problem = QStringLiteral("В файле теста \"%1\" число вопросов равно %2, а должно быть не меньше 1")
                           .arg(path)
                           .arg(*count);
        return read;
    }
    // Every question the count names must be there, or the run would show defaults for the rest.
    const QList<QByteArray> sections = platform::iniSectionNames(*content);
    const QSet<QByteArray> present(sections.cbegin(), sections.cend());
    // The check uses the raw section names before any value is read: with vsego 3 and only
    // sections 1 and 3, the problem names question 2.
    for (int n = 1; n <= *count; ++n) {
        if (!present.contains(QByteArray::number(n))) {
            read.problem = QStringLiteral("В файле теста \"%1\" указано вопросов: %2, а вопроса %3 в нём нет")
                               .arg(path)
                               .arg(*count)
                               .arg(n);
            return read;
        }
    }
    const SettingsRead settings = readTestSettingsIn(*content);
    if (!settings.problem.isEmpty()) {
        // The student reads it: which test, which file, and who can mend it.
        read.problem = QStringLiteral("Тест «%1» нельзя начать. %2 (файл \"%3\"). Сообщите преподавателю: параметры "
                                      "теста нужно исправить в окне «Редактировать тесты».")
                           .arg(testCaption(testName), settings.problem, path);
        return read;
    }
    // Keys absent inside a present section take this decoded value, not an empty one.
    const QByteArray missing = access::decode(access::kMissingValue); // what a missing key reads as
    Test test;
    test.name = testName;
    test.settings = settings.settings;
    test.version = testVersion(*content);
    test.questions.reserve(*count);
    for (int n = 1; n <= *count; ++n) {
        const QList<std::optional<QByteArray>> v = file.valuesIfPresent(QByteArray::number(n), kQuestionKeys);
        TestQuestion q;
        q.text = v[0].value_or(missing);
        for (int a = 0; a < 5; ++a)
            q.answers[size_t(a)] = v[a + 1].value_or(missing);
        // A missing ap reads as empty and so as 0, not as the missing-value text.
        q.correct = answerNumber(v[6].value_or(QByteArray()));
        test.questions.append(q);
    }
    read.test = std::move(test);
    return read;
}

QByteArray testVersion(const QByteArray &content)
{
    // The first eight hex digits of the SHA-1 of the stored bytes, so a changed file, settings
    // included, almost surely gets a new version.
    return QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().left(8);
}

TestRead readTest(const QString &path, const QByteArray &testName)
{
    // A missing file goes through testOf as nullopt, so its problem is worded in one place.
    if (!platform::fileExists(path))
        return testOf(std::nullopt, testName, path);
    return testOf(platform::readIniContent(path), testName, path);
}

} // namespace larendo::quiz
