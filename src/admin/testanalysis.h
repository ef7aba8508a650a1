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

// "Тест №1: прохождений 25, средний балл 3,84; Тест №2: ..." or that there are no runs yet;
// with the versions each leaves out, or whose runs these are and whence their key.
QString analysisSummary(const quiz::AnswersAnalysis &analysis);

// A version of test t by the day of its first run, "версия от 12.03.2026",
// the time added when another version of the test began the same day; by its
// mark when no run gives a day; those of lines older than versions, "записанные
// до отметки версий".
QString versionName(const quiz::TestStats &t, const QByteArray &version);

struct VersionChoice {
    QString caption; // "Тест №1: версия от 12.03.2026, прохождений 25"
    QByteArray version;
};

// The versions the analysis of the tests as they are now leaves out, for the
// teacher to choose: by test, the oldest first; the lines older than versions
// last, as one.
QList<VersionChoice> versionChoices(const quiz::AnswersAnalysis &now);

// The table as CSV, the rows in the order given.
QByteArray analysisCsv(const QList<QList<AnalysisCell>> &rows);

} // namespace larendo::admin
