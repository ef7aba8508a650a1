#pragma once
// What the program answers on the command line without starting: its help and
// its version. Answered before any window system is touched, so they work
// without a display too.
#include <QString>
#include <QStringList>

#include <optional>

namespace larendo::platform {

// The program's version, the project's.
QString programVersion();

// The text for --help (or -h) or --version among the arguments (without the
// program's name); nothing when neither is there and the program is to start.
std::optional<QString> informationRequested(const QStringList &arguments);

} // namespace larendo::platform
