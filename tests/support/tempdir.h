#pragma once
// Each test works in a temporary course folder of its own; the process's
// current directory is left alone, so that nothing can depend on it.
#include "platform/course.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Where the tests' folders are made: in memory where the machine has room
// there. The tests write, sync and remove thousands of small files; on a disk
// that builds share that is most of their time, and none of it what they test.
QString scratchTemplate();

class InTempDir : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString dir() const { return temp_.path(); }
    // The same course each time, as the program keeps one: what it knows of
    // the course's files from one change is there at the next.
    larendo::platform::Course course() const { return course_; }
    // A data path of the course, as the program forms it.
    QString data(const char *path) const { return course().path(QByteArray(path)); }
    QString path(const QString &relative) const { return temp_.path() + u'/' + relative; }
    void writeFile(const QString &relative, const QByteArray &bytes) const;
    QByteArray readFile(const QString &relative) const;

private:
    QTemporaryDir temp_{scratchTemplate()};
    larendo::platform::Course course_{temp_.path()};
};

// A path as the program shows it in messages: with the system's separators.
QString native(const QString &path);

// Failures print Qt's strings as text, not as a list of code units.
void PrintTo(const QString &text, std::ostream *out);
void PrintTo(const QByteArray &bytes, std::ostream *out);
void PrintTo(const QUrl &url, std::ostream *out);

// Windows-1251 bytes of a UTF-8 literal.
QByteArray ansi(const char *utf8);

// The message of the platform error f raises; empty when it raises none.
QString messageOf(const std::function<void()> &f);

// A fixture file of tests/fixtures.
QByteArray fixture(const QString &name);
