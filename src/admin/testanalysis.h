#pragma once
// The teacher's view of which questions fail: one row per question of each
// test that was asked, with the test's runs and mean grade beside it, as the
// table shows it and as its CSV export writes it.
#include "quiz/answerlog.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace larendo::admin {

struct AnalysisCell {
    QString text;
    QVariant sortKey; // numbers sort as numbers
};

// The captions of the columns.
QStringList analysisHeader();

// The rows, tests by number and questions by the file's number.
QList<QList<AnalysisCell>> analysisRows(const quiz::AnswersAnalysis &analysis);

// "Тест №1: прохождений 25, средний балл 3,84; Тест №2: ..." or that there are no runs yet.
QString analysisSummary(const quiz::AnswersAnalysis &analysis);

// The table as CSV, the rows in the order given.
QByteArray analysisCsv(const QList<QList<AnalysisCell>> &rows);

} // namespace larendo::admin
