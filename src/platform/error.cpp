#include "error.h"

namespace larendo::platform {

const char *PlatformError::what() const noexcept
{
    if (utf8_.isEmpty())
        utf8_ = message_.toUtf8();
    return utf8_.constData();
}

void raise(const QString &message) { throw PlatformError(message); }

void raise(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::PathNotFound:
        throw PlatformError(QStringLiteral("Path not found"), kind);
    case ErrorKind::FileNotFound:
        throw PlatformError(QStringLiteral("File not found"), kind);
    case ErrorKind::AccessDenied:
        throw PlatformError(QStringLiteral("Access denied"), kind);
    case ErrorKind::IoError:
    case ErrorKind::Other:
        break;
    }
    throw PlatformError(QStringLiteral("I/O error"), ErrorKind::IoError);
}

} // namespace larendo::platform
