#pragma once
// The course folder's files as the server takes them and gives them back:
// the one place of this room that reads and writes them, through the rooms
// that own each file.
#include "client.h"

#include "quiz/coursesettings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace larendo::server {

struct FolderUser {
    QString name;
    QString password; // empty on export: every user gets the one password given
    access::GradeArray grades{};
    RunCounts runs{};
};

struct FolderTest {
    QByteArray name; // the file's name without ".ini", in lower case: "test1"
    TestContent content;
};

struct FolderContent {
    QString adminLogin;
    QString adminPassword;
    QString testLogPath; // as tumb.db names it
    quiz::CourseSettings course;
    QList<FolderUser> users; // in the order of the user list
    QList<FolderTest> tests;
    QStringList logLines;
    QStringList answersLines;
    QStringList notes; // what could not be read and was left out, in Russian
};

// A test file with its stored texts as they stand, the key's included; none,
// and the problem, when a run could not be taken from it.
std::optional<FolderTest> readTestFile(const QString &testFile, const QByteArray &name, QString &problem);

// Reads everything a course folder holds for the server. Raises when the
// folder has no administrator settings file, or a file cannot be read at all.
FolderContent readCourseFolder(const QString &folder);

// Writes the user list, users.ini (password: every user's), tumb.db with the
// same password, course.ini, the test log and the answers file, and, when
// content.tests is not empty, the test files; each file replaced whole.
void writeCourseFolder(const QString &folder, const FolderContent &content, const QString &password);

} // namespace larendo::server
