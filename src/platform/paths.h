#pragma once
// Paths of a course folder made on Windows: file names in any letter case.
// The course's data paths are formed by platform::Course (course.h).
#include <QByteArray>
#include <QString>

namespace larendo::platform {

// Resolves an existing-or-new path component by component: each component that
// does not exist under its exact name is matched against its folder's entries
// without regard to letter case (Latin and Cyrillic); one that matches nothing
// is kept as written, so a file about to be created gets the name the caller
// gave. Gives the path with native separators.
QString resolveIgnoringCase(const QString &nativePath);

} // namespace larendo::platform
