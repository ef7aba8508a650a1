#include "system.h"

#include <QDateTime>
#include <QFile>
#include <QThread>

#include <windows.h>

namespace larendo::platform {

// The browser's sandbox has no such rule on Windows.
bool runningAsRoot() { return false; }

bool processRunning(qint64 pid)
{
    if (pid <= 0 || pid > static_cast<qint64>(MAXDWORD))
        return false;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return ::GetLastError() != ERROR_INVALID_PARAMETER; // "no such process"; anything else: it is there
    DWORD code = 0;
    const bool running = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

// Its creation time, in 100-nanosecond steps.
QByteArray processStart(qint64 pid)
{
    if (pid <= 0 || pid > static_cast<qint64>(MAXDWORD))
        return {};
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return {};
    FILETIME created{}, exited{}, kernel{}, user{};
    const bool told = ::GetProcessTimes(process, &created, &exited, &kernel, &user);
    ::CloseHandle(process);
    if (!told)
        return {};
    return QByteArray::number((static_cast<quint64>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
}

namespace {

// Windows counts its starts in the registry (Windows 8 and later).
QByteArray bootCounter()
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (::RegGetValueW(HKEY_LOCAL_MACHINE,
                       L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters",
                       L"BootId", RRF_RT_REG_DWORD, nullptr, &value, &size)
        != ERROR_SUCCESS)
        return {};
    return "boot-" + QByteArray::number(static_cast<quint64>(value));
}

// Elsewhere the moment of the start, to ten seconds: the clock and the time
// since the start are read at slightly different moments, and a clock set
// meanwhile moves it. A start judged different only makes a lock of a gone
// program wait out the stale time instead of being taken at once.
QByteArray bootMoment()
{
    const qint64 started = QDateTime::currentMSecsSinceEpoch() - static_cast<qint64>(::GetTickCount64());
    return "started-" + QByteArray::number((started + 5000) / 10000);
}

} // namespace

QByteArray bootId()
{
    static const QByteArray id = [] {
        const QByteArray counter = bootCounter();
        return counter.isEmpty() ? bootMoment() : counter;
    }();
    return id;
}

bool removeSharedFile(const QString &path)
{
    // About a second: a reader holds a lock file for microseconds.
    for (int tries = 0; tries < 500; ++tries) {
        if (QFile::remove(path) || !QFile::exists(path))
            return true;
        QThread::msleep(2);
    }
    return false;
}

} // namespace larendo::platform
