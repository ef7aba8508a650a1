#pragma once
// A test as a run takes it: the file read once, whole, into a value — its
// settings, every question with its answers and the number of the correct
// one. A run checks each answer against this value; the file is not read
// again while the run goes on.
#include "testsettings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace larendo::quiz {

struct TestQuestion {
    QByteArray text;                   // q
    std::array<QByteArray, 5> answers; // a1 ... a5; an empty one is not shown
    int correct = 0;                   // ap: 1 ... 5, 0 when the file names none
};

struct Test {
    QByteArray name; // test1 ... test12
    TestSettings settings;
    QList<TestQuestion> questions; // [0] is question 1
    QByteArray version;            // the file's fingerprint: tells runs of a replaced test from this one's

    int total() const { return static_cast<int>(questions.size()); }
    const TestQuestion &question(int number) const { return questions[number - 1]; }
};

struct TestRead {
    std::optional<Test> test;
    QString problem; // why a run cannot begin, naming the file; empty when test holds it
};

// The test of a file's content; path names the file in a problem. A run
// cannot begin when the file is missing (content nullopt), when its vsego is
// missing, not an integer or below 1, when a question it counts is missing,
// or when its settings are not understood.
TestRead testOf(const std::optional<QByteArray> &content, const QByteArray &testName, const QString &path);

// The fingerprint of a test file's content: eight hexadecimal digits.
QByteArray testVersion(const QByteArray &content);

// The same from the file at path.
TestRead readTest(const QString &path, const QByteArray &testName);

} // namespace larendo::quiz
