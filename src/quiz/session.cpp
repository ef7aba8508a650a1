/*
 * Runs one test attempt. begin checks the test file, its settings and the runs allowed before it
 * draws an order. shown reads the current question from the file on each call and places its
 * answers by that order. finish marks unanswered questions wrong and stores the grade by the
 * course's policy together with the run count. It then appends the log line and the answers line,
 * gathering each failure into the record instead of stopping. answerOfKey maps the test view's
 * keys to answer numbers.
 */
#include "session.h"

#include "answerlog.h"
#include "testfile.h"

#include "access/runcount.h"
#include "platform/codec.h"
#include "platform/error.h"

#include <QStringList>

namespace larendo::quiz {

int answerOfKey(int key, const QString &text)
{
    // Digits and Latin letters map straight: Key_3 gives 3, and Key_C gives 3.
    if (key >= Qt::Key_1 && key <= Qt::Key_5)
        return key - Qt::Key_1 + 1;
    if (key >= Qt::Key_A && key <= Qt::Key_E)
        return key - Qt::Key_A + 1;
    // Qt names a Cyrillic key by its capital letter; the keys of A ... E on the Russian layout.
    static constexpr char16_t kRussian[] = u"ФИСВУ";
    char16_t c = static_cast<char16_t>(key);
    // With no key code the typed text decides: a lone typed c upper-cases to C and gives 3.
    if ((key == 0 || key == Qt::Key_unknown) && text.size() == 1)
        c = text.front().toUpper().unicode();
    for (int i = 0; i < 5; ++i) {
        // Matches the Russian letter, the Latin capital or the digit at the same place; a Cyrillic
        // key code arrives as its capital letter's code.
        if (c == kRussian[i] || c == u'A' + i || c == u'1' + i)
            return i + 1;
    }
    return 0;
}

QString RunRecord::problemText() const
{
    QStringList parts;
    // The grade problem comes first, then the log problem, with a blank line between them; when
    // both are empty the text is empty.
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
    // The kept grade is noted only when this run scored lower than what the course keeps, for
    // example a grade of 3 with 5 stored.
    if (storedGrade != result.grade && result.grade < storedGrade)
        text += QStringLiteral("\nВ ведомости остаётся лучшая оценка за этот тест: %1.").arg(storedGrade);
    return text;
}

TestSession::TestSession(QByteArray user, QByteArray testName, QByteArray testFile, TestSettings settings,
                         CourseSettings course, RunOrder order, const SteadyClock &clock)
    : user_(std::move(user)), testName_(std::move(testName)), testFile_(std::move(testFile)), settings_(settings),
      course_(course), run_(testName_, testFile_, std::move(order)), limit_(settings.minutes, clock)
{
}

TestSession::Start TestSession::begin(const QByteArray &user, const QByteArray &testName, const QByteArray &testFile,
                                      const RandomSource &random, const SteadyClock &clock)
{
    Start start;
    // Each failed check returns a Start with a problem and no session.
    if (QString problem = startProblem(testFile); !problem.isEmpty()) {
        start.problem = problem;
        return start;
    }
    const SettingsRead settings = readTestSettings(testFile);
    if (!settings.problem.isEmpty()) {
        start.problem = settings.problem;
        return start;
    }
    const CourseSettings course = readCourseSettings().settings; // a damaged file: the course's old rules
    const int index = testIndex(testName);
    // Only a test with an index is checked against its allowed runs; an empty refusal lets the run
    // go on.
    if (index > 0) {
        start.problem = runsRefusal(course, access::readRunCount(user, index));
        if (!start.problem.isEmpty())
            return start;
    }
    const int total = readQuestionTotal(testFile);
    // Reads the question from the file for every answer checked; makeRunOrder calls it only when
    // answers are shuffled.
    const auto hasAnswer = [&](int q, int a) { return !readQuestion(testFile, q).answers[a - 1].isEmpty(); };
    start.session.reset(new TestSession(user, testName, testFile, settings.settings, course,
                                        makeRunOrder(total, settings.settings, hasAnswer, random), clock));
    return start;
}

ShownQuestion TestSession::shown() const
{
    ShownQuestion shown;
    if (finished())
        return shown;
    const AskedQuestion &asked = run_.current();
    // The question is read again from the file on every call; it is not kept in the session.
    const Question q = readQuestion(testFile_, asked.number);
    shown.caption = QStringLiteral("Вопрос %1 из %2").arg(run_.index() + 1).arg(run_.count());
    shown.text = questionText(q.text, reordered());
    for (int p = 1; p <= 5; ++p) {
        const int a = asked.fileAnswerAt(p);
        // A slot past the end of a shuffled list gives 0, and a file-order slot of an empty answer
        // is skipped, so both positions stay empty.
        if (a == 0 || q.answers[a - 1].isEmpty())
            continue;
        // In place the stored text is shown as it always was; moved, it takes its new place's letter.
        const QByteArray text = settings_.shuffleAnswers ? answerAt(q.answers[a - 1], p) : q.answers[a - 1];
        shown.answers[size_t(p - 1)] = platform::fromAnsi(text);
    }
    return shown;
}

bool TestSession::hasAnswerAt(int position) const
{
    // Builds the whole shown question to test a single position, so each call rereads the file.
    return position >= 1 && position <= 5 && !shown().answers[size_t(position - 1)].isEmpty();
}

bool TestSession::answer(int position) { return run_.answer(position); }

Finished TestSession::finish(Ending ending, const QByteArray &logPath, const QDateTime &at)
{
    // Unanswered questions are closed first so that result() counts them as wrong.
    run_.finishUnanswered();
    Finished f;
    f.ending = ending;
    f.policy = course_.grades;
    f.result = run_.result();
    // Starts as the run's own grade and stays so when the test has no index or users.ini refuses
    // it.
    f.storedGrade = f.result.grade;
    const int index = testIndex(testName_);
    if (index > 0) {
        try {
            const GradePolicy policy = course_.grades;
            const int grade = f.result.grade;
            // saveRunOutcome hands over the stored grade, the policy picks the grade to keep, and
            // the saved outcome's grade becomes storedGrade.
            f.storedGrade = access::saveRunOutcome(user_, index, [&](int stored) {
                                return gradeToStore(policy, stored, grade);
                            }).grade;
        } catch (const platform::PlatformError &e) {
            f.record.gradeProblem = QStringLiteral("Оценка не записана в файл пользователей: %1.").arg(e.message());
        }
    }
    QStringList logProblems;
    // The log line and the answers line are tried separately, so one failure does not stop the
    // other.
    try {
        appendTestLog(logPath, testLogLine(user_, at, testName_, f.result.grade));
    } catch (const platform::PlatformError &e) {
        logProblems << e.message() + u'.';
    }
    try {
        appendAnswersLine(logPath, answersLine(user_, at, testName_, run_.askedNumbers(), run_.chosenAnswers()));
    } catch (const platform::PlatformError &e) {
        logProblems << e.message() + u'.';
    }
    if (!logProblems.isEmpty()) {
        f.record.logProblem = logProblems.join(u' ');
        // Says the grade was saved only when users.ini took it.
        if (f.record.gradeProblem.isEmpty())
            f.record.logProblem += QStringLiteral(" Оценка сохранена.");
        f.record.logProblem += QStringLiteral(" Сообщите администратору, что журнал тестов недоступен.");
    }
    f.review = reviewOf(testFile_, run_.mistakes(), settings_.review, reordered());
    return f;
}

} // namespace larendo::quiz
