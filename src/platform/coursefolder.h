#pragma once
// The course folder the program works in, chosen once at start-up. In order:
// the folder named as the one command-line argument; the folder named by the
// setting "course" of the user's settings file, then of the computer's (so a
// technician names a class's shared folder once for every account); the
// current directory when it is a course folder; otherwise the user's own course
// folder, made on first start as a copy of the installed course. The chosen
// folder is opened as a platform::Course (course.h) that every file access
// takes; the current directory is never changed.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace larendo::platform {

// A course folder holds a "data" folder, in any letter case.
bool isCourseFolder(const QString &folder);

// Where the choice looks.
struct CourseFolderPlaces {
    QString currentDirectory;
    QString userCourse;    // the user's own course folder; may not exist yet
    QString bundledCourse; // the installed course: never worked in, only ever copied
    // Settings files, the one that takes precedence first; each may be absent.
    QStringList settingsFiles;
};

// Where the chosen folder was named.
enum class CourseFolderSource {
    Argument,
    SettingsFile, // CourseFolderChoice::settingsFile
    CurrentDirectory,
    UserCopy, // the user's own copy of the installed course
};

struct CourseFolderChoice {
    QString folder;            // absolute; empty when refused
    bool makeUserCopy = false; // folder is the user's course folder and does not exist yet
    QString error;             // in Russian, naming the folder; empty when a folder is chosen
    CourseFolderSource source = CourseFolderSource::UserCopy;
    QString settingsFile; // the file that named the folder, for SettingsFile
};

// The places of this installation: the current directory, "course" in the
// user's data directory, share/larendo/course beside the program's folder, and
// the settings file larendo/larendo.conf in the user's configuration folder,
// then in the computer's (XDG_CONFIG_HOME, then XDG_CONFIG_DIRS: ~/.config,
// /etc/xdg). A line "course=<absolute path>" in it names the course folder.
CourseFolderPlaces installedPlaces();

// In Russian, where the choice's folder was named: for the about box.
QString originText(const CourseFolderChoice &choice);

// Chooses from the arguments (without the program's name); only looks at the disk.
CourseFolderChoice chooseCourseFolder(const QStringList &arguments, const CourseFolderPlaces &places);

// The class server that keeps users, grades and runs instead of the course
// folder's files: "--server VALUE" among the arguments, else the setting
// "server=VALUE" of the settings files in their order. The value names the
// class gateway, as larendo-server prints it when it starts:
// https://HOST:PORT/#sha256=<the SHA-256 of its certificate, 64 hex digits>.
// Lectures still come from the course folder.
struct ServerChoice {
    QString server;        // the value; empty: the course folder keeps everything
    QString error;         // in Russian
    QString settingsFile;  // the file that named the server, when one did
    QStringList arguments; // the arguments left for the course folder's choice
};
ServerChoice chooseServer(const QStringList &arguments, const CourseFolderPlaces &places);

// The gateway a server value names. The certificate is trusted by its
// fingerprint alone: the gateway's own, self-signed, needs no authority.
struct ServerAddress {
    QString host;
    quint16 port = 0;
    QByteArray sha256; // the certificate's fingerprint, 32 bytes
};
struct ServerAddressRead {
    ServerAddress address;
    QString error; // in Russian, for the technician; empty when read
};
ServerAddressRead readServerAddress(const QString &value);

// Copies a course folder to a new folder to, every file writable by its owner.
// The folder appears whole or not at all. Raises PlatformError.
void copyCourse(const QString &from, const QString &to);

// Chooses, makes the user's copy when it is needed, and checks that the chosen
// folder can be read. A refusal writes nothing.
CourseFolderChoice openCourseFolder(const QStringList &arguments, const CourseFolderPlaces &places);

} // namespace larendo::platform
