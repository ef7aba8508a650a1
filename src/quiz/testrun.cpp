/*
 * Carries one run of a test. OrderedRun walks the drawn order, recording the file's answer number
 * for each question asked, counting correct ones and keeping a Mistake for the rest; TestRun wraps
 * it with the drawing, the time limit and what the screen shows. A screen position is turned into
 * a file answer number by fileAnswerAt before recording, so shuffled answers are checked against
 * the file's ap. finish records 0 for each question left before building the result. The free
 * functions turn mistakes into review items, keys into positions and results into messages.
 */
#include "testrun.h"

#include "testfile.h"

#include "platform/codec.h"

#include <QRegularExpression>
#include <QStringList>

namespace larendo::quiz {

OrderedRun::OrderedRun(Test test, RunOrder order) : test_(std::move(test)), order_(std::move(order)) {}

void OrderedRun::record(int fileAnswer)
{
    const AskedQuestion &q = current();
    const int correct = test_.question(q.number).correct;
    // 0 means no answer and never counts as correct, even when the file names no correct answer.
    if (fileAnswer != 0 && fileAnswer == correct)
        ++correct_;
    else
        mistakes_.append({index() + 1, q.number, fileAnswer, correct});
    // chosen_ gets one entry per recorded question, in the order asked.
    chosen_.append(fileAnswer);
}

bool OrderedRun::answer(int position)
{
    // An answer after the end changes nothing and reports the run finished.
    if (finished())
        return true;
    record(current().fileAnswerAt(position));
    return finished();
}

void OrderedRun::finishUnanswered()
{
    // Each record(0) adds a mistake with no chosen answer.
    while (!finished())
        record(0);
}

RunResult OrderedRun::result() const
{
    RunResult r;
    r.testName = test_.name;
    r.correct = correct_;
    r.total = count();
    r.grade = gradeFor(correct_, count());
    for (const Mistake &m : mistakes_)
        r.wrongQuestions.append(m.position);
    return r;
}

QList<int> OrderedRun::askedNumbers() const
{
    QList<int> numbers;
    for (const AskedQuestion &q : order_.asked)
        numbers.append(q.number);
    return numbers;
}

QString questionText(const QByteArray &stored, bool reordered)
{
    QString text = platform::fromAnsi(stored);
    if (reordered) {
        // With reordering, a leading "12. " or " 3) " would no longer match the question's place,
        // so it is removed; static so the pattern is built once.
        static const QRegularExpression number(QStringLiteral("^\\s*\\d+\\s*[.)]\\s+"));
        text.remove(number);
    }
    return text;
}

QList<ReviewItem> reviewOf(const Test &test, const QList<Mistake> &mistakes, Review review, bool reordered)
{
    QList<ReviewItem> items;
    if (review == Review::None)
        return items;
    for (const Mistake &m : mistakes) {
        const TestQuestion &q = test.question(m.number);
        const auto answerText = [&](int a) {
            // Without its letter, so the review never shows a letter the screen relabelled.
            return platform::fromAnsi(answerBody(q.answers[size_t(a - 1)])).trimmed();
        };
        ReviewItem item;
        item.heading = QStringLiteral("Вопрос %1").arg(m.position);
        item.question = questionText(q.text, reordered);
        item.chosen = m.chosenAnswer == 0 ? QStringLiteral("Ответ не дан.")
                                          : QStringLiteral("Ваш ответ: %1").arg(answerText(m.chosenAnswer));
        // A correct answer of 0 adds no correct-answer line.
        if (review == Review::WrongWithCorrect && m.correctAnswer >= 1)
            item.correct = QStringLiteral("Правильный ответ: %1").arg(answerText(m.correctAnswer));
        items.append(item);
    }
    return items;
}

int answerOfKey(int key, const QString &text)
{
    if (key >= Qt::Key_1 && key <= Qt::Key_5)
        return key - Qt::Key_1 + 1;
    if (key >= Qt::Key_A && key <= Qt::Key_E)
        return key - Qt::Key_A + 1;
    // Qt names a Cyrillic key by its capital letter; the keys of A ... E on the Russian layout.
    static constexpr char16_t kRussian[] = u"ФИСВУ";
    char16_t c = static_cast<char16_t>(key);
    // With no key code, the one typed character decides, upper-cased: a typed "c" gives 3.
    if ((key == 0 || key == Qt::Key_unknown) && text.size() == 1)
        c = text.front().toUpper().unicode();
    for (int i = 0; i < 5; ++i) {
        // Latin letters and digits are accepted here too, as they may arrive only as text.
        if (c == kRussian[i] || c == u'A' + i || c == u'1' + i)
            return i + 1;
    }
    return 0;
}

QString RunRecord::problemText() const
{
    QStringList parts;
    // The grade and log problems, empty ones skipped, joined by a blank line.
    for (const QString *p : {&gradeProblem, &logProblem}) {
        if (!p->isEmpty())
            parts.append(*p);
    }
    return parts.join(QStringLiteral("\n\n"));
}

QString Finished::message() const
{
    QString text = resultMessage(result);
    if (ending == Ending::TimeUp)
        text = QStringLiteral("Время на тест истекло: вопросы без ответа засчитаны как неверные.\n") + text;
    else if (ending == Ending::Left)
        text = QStringLiteral(
                   "Тест с ограничением времени прерван и засчитан: вопросы без ответа засчитаны как неверные.\n")
               + text;
    // Only a new grade below the stored one adds the line naming the kept grade.
    if (storedGrade != result.grade && result.grade < storedGrade)
        text += QStringLiteral("\nВ ведомости остаётся лучшая оценка за этот тест: %1.").arg(storedGrade);
    return text;
}

namespace {

// The test in the order drawn for one run of it.
OrderedRun drawnRun(Test test, const RandomSource &random)
{
    // The lambda reads test by reference, so makeRunOrder must run before test is moved into
    // OrderedRun.
    const auto hasAnswer = [&](int q, int a) { return !test.question(q).answers[size_t(a - 1)].isEmpty(); };
    RunOrder order = makeRunOrder(test.total(), test.settings, hasAnswer, random);
    return OrderedRun(std::move(test), std::move(order));
}

} // namespace

TestRun::TestRun(Test test, const RandomSource &random, const SteadyClock &clock)
    : run_(drawnRun(std::move(test), random)), limit_(run_.test().settings.minutes, clock)
{
}

ShownQuestion TestRun::shown() const
{
    ShownQuestion shown;
    // After the end an empty ShownQuestion is returned.
    if (finished())
        return shown;
    const AskedQuestion &asked = run_.current();
    const TestQuestion &q = test().question(asked.number);
    shown.caption = QStringLiteral("Вопрос %1 из %2").arg(run_.index() + 1).arg(run_.count());
    shown.text = questionText(q.text, reordered());
    for (int p = 1; p <= 5; ++p) {
        const int a = asked.fileAnswerAt(p);
        // Positions with no file answer or an empty one stay empty, which hasAnswerAt reads as no
        // answer.
        if (a == 0 || q.answers[size_t(a - 1)].isEmpty())
            continue;
        // In place the stored text is shown as it always was; moved, it takes its new place's letter.
        const QByteArray &stored = q.answers[size_t(a - 1)];
        const QByteArray text = settings().shuffleAnswers ? answerAt(stored, p) : stored;
        shown.answers[size_t(p - 1)] = platform::fromAnsi(text);
    }
    return shown;
}

bool TestRun::hasAnswerAt(int position) const
{
    // Builds the whole shown question to test one position; positions outside 1 ... 5 give false.
    return position >= 1 && position <= 5 && !shown().answers[size_t(position - 1)].isEmpty();
}

bool TestRun::answer(int position) { return run_.answer(position); }

RunResult TestRun::finish()
{
    // Unanswered questions are recorded as 0 first, so the result counts them wrong.
    run_.finishUnanswered();
    return run_.result();
}

QList<ReviewItem> TestRun::review() const { return reviewOf(test(), run_.mistakes(), settings().review, reordered()); }

} // namespace larendo::quiz
