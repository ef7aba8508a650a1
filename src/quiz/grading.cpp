#include "grading.h"

#include "gating.h"

#include <QStringList>

namespace larendo::quiz {

namespace {

// Lower bounds of the grades 5, 4, 3 and 2, in percent.
constexpr int kBandFloors[] = {80, 60, 40, 20};

} // namespace

int testIndex(const QByteArray &testName)
{
    if (!testName.startsWith("test"))
        return 0;
    const auto digit = [&](qsizetype i) { return testName[i] >= '0' && testName[i] <= '9' ? testName[i] - '0' : -1; };
    int index = 0;
    if (testName.size() == 5)
        index = digit(4);
    else if (testName.size() == 6 && testName[4] == '1' && digit(5) >= 0)
        index = 10 + digit(5);
    return index >= 1 && index <= 12 ? index : 0;
}

int gradeFor(int correct, int total)
{
    if (total < 1)
        return 1;
    // correct / total >= floor / 100, kept in integers so that 4 of 5 is exactly 80.
    const long long scaled = 100LL * correct;
    int grade = 5;
    for (const int floor : kBandFloors) {
        if (scaled >= static_cast<long long>(floor) * total)
            return grade;
        --grade;
    }
    return 1;
}

QString percentText(int correct, int total)
{
    if (total < 1)
        return QStringLiteral("0");
    // Rounded to the nearest tenth, half up, except where that would reach a
    // band's floor the share is below: 79,98 reads 79,9, not the 80 of a 5.
    long long tenths = (2000LL * correct + total) / (2LL * total);
    for (const int floor : kBandFloors) {
        if (tenths >= floor * 10LL && 100LL * correct < static_cast<long long>(floor) * total)
            tenths = floor * 10LL - 1;
    }
    if (tenths % 10 == 0)
        return QString::number(tenths / 10);
    return QStringLiteral("%1,%2").arg(tenths / 10).arg(tenths % 10);
}

QString resultMessage(const RunResult &r)
{
    QString text = QStringLiteral("Тестирование №%1: правильных ответов %2 из %3 (%4\u00a0%). Оценка: %5.")
                       .arg(testIndex(r.testName))
                       .arg(r.correct)
                       .arg(r.total)
                       .arg(percentText(r.correct, r.total))
                       .arg(r.grade);
    if (r.wrongTold && r.wrongQuestions.isEmpty()) {
        text += QStringLiteral(" Ошибок нет.");
    } else if (r.wrongTold) {
        QStringList numbers;
        for (const int n : r.wrongQuestions)
            numbers << QString::number(n);
        text += QStringLiteral(" Ошибки в вопросах: %1.").arg(numbers.join(QStringLiteral(", ")));
    }
    if (r.grade < kPassMark && !unlockedBy(r.testName).isEmpty()) // test10 opens nothing
        text += QStringLiteral("\nСледующая лекция останется закрытой, пока тест не будет сдан на оценку 3 или выше.");
    return text;
}

} // namespace larendo::quiz
