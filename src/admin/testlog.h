#pragma once
// The test-log view's text: the whole log file as it is at this moment.
#include "platform/course.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace larendo::admin {

// The log at testLogPath (as the settings file names it: absolute or a data
// path of the course), line by line. Raises the platform's
// "Cannot open file ..." error when it cannot be read.
QStringList loadTestLogLines(const platform::Course &course, const QByteArray &testLogPath);

} // namespace larendo::admin
