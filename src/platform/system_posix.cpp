#include "system.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace larendo::platform {

bool runningAsRoot() { return geteuid() == 0; }

bool processRunning(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

QByteArray bootId() { return QSysInfo::bootUniqueId(); }

bool removeSharedFile(const QString &path) { return QFile::remove(path) || !QFile::exists(path); }

} // namespace larendo::platform
