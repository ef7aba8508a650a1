#pragma once
// The course folder the program works on, opened once at start-up and passed
// to whatever reads or writes its files. Its data paths are written as the
// course's Windows program wrote them: backslashes, any letter case.
#include <QByteArray>
#include <QString>

#include <memory>

namespace larendo::platform {

class FileMemory;

class Course {
public:
    explicit Course(QString root); // made absolute
    const QString &root() const { return root_; }

    // A data path of the course, in Windows-1251 as the program holds it:
    //   "\data\x.ini" and "data\x.ini" -> under the root,
    //   "/abs/x.ini" (or "C:\abs" on Windows) -> that path itself.
    // Backslashes become the native separator; each component that does not
    // exist under its exact name is matched without regard to letter case
    // (resolveIgnoringCase).
    QString path(const QByteArray &dataPath) const;
    // The same for a path held as Unicode text (typed by a user).
    QString path(const QString &dataPath) const;

    // What this program knows of the course's files from its own changes
    // under their locks (filechange.h). Copies of a course share it: every
    // change made through them knows what the one before it wrote.
    FileMemory &fileMemory() const { return *fileMemory_; }

private:
    QString root_;
    std::shared_ptr<FileMemory> fileMemory_;
};

} // namespace larendo::platform
