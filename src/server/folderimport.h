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
    QString password; // empty on export
    access::GradeArray grades{};
    RunCounts runs{};
    bool passwordKept = false; // on export: the server still holds the folder's password, which users.ini keeps
};

struct FolderTest {
    QByteArray name; // the file's name without ".ini", in lower case: "test1"
    TestContent content;
};

// A file of the course folder as --server-init found it: its path in the
// folder, spelt as it was there ("data/tests/Test1.INI"), and its bytes.
struct FolderFile {
    QString path;
    QByteArray bytes;
};

struct FolderContent {
    QString adminLogin;
    QString adminPassword;          // empty on export
    bool adminPasswordKept = false; // on export: the server still holds tumb.db's password
    QString testLogPath;            // as tumb.db names it
    quiz::CourseSettings course;
    QList<FolderUser> users; // in the order of the user list
    QList<FolderTest> tests;
    QStringList logLines;
    QStringList answersLines;
    QStringList notes; // what could not be read and was left out, in Russian
    // The files init keeps for export (the user list, users.ini, tumb.db,
    // course.ini, the test files, the test log and the answers file beside
    // it); none for content made otherwise.
    QList<FolderFile> originals;
};

// A test file with its stored texts as they stand, the key's included; none,
// and the problem, when a run could not be taken from it.
std::optional<FolderTest> readTestFile(const QString &testFile, const QByteArray &name, QString &problem);

// Reads everything a course folder holds for the server, with the files'
// bytes. Raises when the folder has no administrator settings file, or a file
// cannot be read at all.
FolderContent readCourseFolder(const QString &folder);

// What files kept by init held for the server, as readCourseFolder read it
// then (but the course settings): what the server was given.
FolderContent contentOfFiles(const QList<FolderFile> &files);

// Writes the user list, users.ini, tumb.db, course.ini, the test log and the
// answers file, and, when content.tests is not empty, the test files; each
// file replaced whole. Each starts from its original bytes where content has
// them, and changes only what differs from what init read there; otherwise
// it is written whole from content. password is given to every user and to
// the administrator whose password was not kept (none needed when all are).
void writeCourseFolder(const QString &folder, const FolderContent &content, const QString &password);

// Whether writeCourseFolder gives anyone the password: someone's was not kept.
bool needsCommonPassword(const FolderContent &content);

} // namespace larendo::server
