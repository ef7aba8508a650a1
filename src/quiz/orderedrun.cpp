/*
 * Runs one test in a drawn order and records, for each question shown, the file's number of the
 * answer chosen, plus a Mistake when it is wrong. The result box and the review are then built
 * from these records. chosen_ also serves as the progress counter, because its length is the index
 * of the question shown, so answer and finishUnanswered both advance only through record.
 */
#include "orderedrun.h"

#include "testfile.h"

#include "platform/codec.h"

#include <QRegularExpression>

namespace larendo::quiz {

OrderedRun::OrderedRun(QByteArray testName, QByteArray testFile, RunOrder order)
    : testName_(std::move(testName)), testFile_(std::move(testFile)), order_(std::move(order))
{
}

void OrderedRun::record(int fileAnswer)
{
    const AskedQuestion &q = current();
    // The key is read from the test file for each question. Anything but a single digit 1 ... 5
    // gives 0, so a question without a key counts as wrong whatever was chosen.
    const QByteArray stored = readCorrectAnswer(testFile_, q.number);
    const int correct = stored.size() == 1 && stored[0] >= '1' && stored[0] <= '5' ? stored[0] - '0' : 0;
    // No answer (0) is never correct, even where the key is also 0.
    if (fileAnswer != 0 && fileAnswer == correct)
        ++correct_;
    else
        mistakes_.append({index() + 1, q.number, fileAnswer, correct});
    chosen_.append(fileAnswer);
}

bool OrderedRun::answer(int position)
{
    // Once every question is recorded, further answers change nothing.
    if (finished())
        return true;
    record(current().fileAnswerAt(position));
    return finished();
}

void OrderedRun::finishUnanswered()
{
    // Each remaining question is recorded as answer 0, so it becomes a Mistake and its chosen
    // entry is 0.
    while (!finished())
        record(0);
}

RunResult OrderedRun::result() const
{
    RunResult r;
    r.testName = testName_;
    r.correct = correct_;
    r.total = count();
    r.grade = gradeFor(correct_, count());
    // Positions, not the file's numbers, because the student saw the questions as 1 ... k.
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
        // The leading "12. " or "3) " is stripped only when the order was drawn.
        static const QRegularExpression number(QStringLiteral("^\\s*\\d+\\s*[.)]\\s+"));
        text.remove(number);
    }
    return text;
}

QList<ReviewItem> reviewOf(const QByteArray &testFile, const QList<Mistake> &mistakes, Review review, bool reordered)
{
    QList<ReviewItem> items;
    if (review == Review::None)
        return items;
    for (const Mistake &m : mistakes) {
        const Question q = readQuestion(testFile, m.number);
        // Chosen and correct answers are the file's numbers 1 ... 5, hence the index a - 1.
        const auto answerText = [&](int a) { return platform::fromAnsi(answerBody(q.answers[a - 1])).trimmed(); };
        ReviewItem item;
        item.heading = QStringLiteral("Вопрос %1").arg(m.position);
        item.question = questionText(q.text, reordered);
        item.chosen = m.chosenAnswer == 0 ? QStringLiteral("Ответ не дан.")
                                          : QStringLiteral("Ваш ответ: %1").arg(answerText(m.chosenAnswer));
        // The correct answer appears only under WrongWithCorrect and only when the key gave one.
        if (review == Review::WrongWithCorrect && m.correctAnswer >= 1)
            item.correct = QStringLiteral("Правильный ответ: %1").arg(answerText(m.correctAnswer));
        items.append(item);
    }
    return items;
}

} // namespace larendo::quiz
