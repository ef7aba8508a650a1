#pragma once
// The technician's commands, answered before any window system is touched:
//   larendo --server-init CONNINFO FOLDER
//   larendo --server-export CONNINFO FOLDER
#include <QStringList>

#include <optional>

namespace larendo::server {

// The exit code of the command the arguments (without the program's name)
// give; nothing when they give none and the program is to start.
std::optional<int> runServerCommand(const QStringList &arguments);

} // namespace larendo::server
