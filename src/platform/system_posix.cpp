#include "system.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace larendo::platform {

bool runningAsRoot() { return geteuid() == 0; }

bool processRunning(qint64 pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

#ifdef Q_OS_LINUX
// In clock ticks since the boot.
QByteArray processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype name = line.lastIndexOf(')'); // the program name may hold blanks
    const QList<QByteArray> fields = line.mid(name + 2).split(' ');
    return fields.size() > 19 ? fields[19] : QByteArray(); // field 22 of the whole line
}
#else
QByteArray processStart(qint64) { return {}; }
#endif

QByteArray bootId() { return QSysInfo::bootUniqueId(); }

bool removeSharedFile(const QString &path) { return QFile::remove(path) || !QFile::exists(path); }

} // namespace larendo::platform
