#include "system.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>

namespace larendo::platform {

bool processRunning(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

QByteArray bootId() { return QSysInfo::bootUniqueId(); }

bool removeSharedFile(const QString &path) { return QFile::remove(path) || !QFile::exists(path); }

} // namespace larendo::platform
