#pragma once
// The one kind of error the platform raises: it carries the text the user
// sees in the default error box (without the full stop the box adds), and
// what went wrong, for code that must word it otherwise or act on it.
#include <QString>
#include <exception>

namespace larendo::platform {

enum class ErrorKind {
    Other,        // the message says it all
    PathNotFound, // the folder that should hold a file is missing
    FileNotFound, // a file to be read is missing
    AccessDenied, // a folder, or a file the program may not read or write
    IoError,      // any other failure of sequential reading or appending
    NotWritten,   // "Unable to write to <path>": a file or the lock beside it could not be written
    HeldOpen,     // another program holds the file open and lets nobody write it; nothing was written
};

class PlatformError : public std::exception {
public:
    explicit PlatformError(QString message, ErrorKind kind = ErrorKind::Other)
        : message_(std::move(message)), kind_(kind)
    {
    }
    const QString &message() const noexcept { return message_; }
    ErrorKind kind() const noexcept { return kind_; }
    const char *what() const noexcept override;

private:
    QString message_;
    ErrorKind kind_;
    mutable QByteArray utf8_;
};

[[noreturn]] void raise(const QString &message);

// Raises a failure of sequential file access with the short text the user
// knows for its kind: "Path not found", "File not found", "Access denied" or "I/O error".
[[noreturn]] void raise(ErrorKind kind);

// "Unable to write to <path>", the text the course's program gives, followed by
// what stands in the way, in Russian, and what to do about it.
QString writeFailureText(const QString &fullPath);

// Whether path lies on a file system mounted read-only (a write-protected
// disk, a share mounted so): no right given on a folder mends that.
bool onReadOnlyDisk(const QString &path);
// "папка "<folder>" лежит на диске, подключённом только для чтения…", the reason and what to do.
QString readOnlyDiskText(const QString &folder);
[[noreturn]] void raiseWriteFailure(const QString &fullPath);
// The same Russian explanation alone, to follow another fixed text; and the
// one of a file that could not be read (missing, no right to read it).
QString notWrittenExplanation(const QString &fullPath);
QString notReadExplanation(const QString &fullPath);

} // namespace larendo::platform
