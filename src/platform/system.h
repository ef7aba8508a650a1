#pragma once
// Facts of the operating system that Qt Core does not give, and what differs
// between the systems, behind small functions: this computer's processes and
// boot as a lock file's reader judges them, and removing a file that other
// programs may hold open. One implementation per system (system_posix.cpp,
// system_win.cpp).
#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace larendo::platform {

// The program runs with the rights of the system's administrator account
// (root); an embedded browser refuses its sandbox then.
bool runningAsRoot();

// False only when no process of that id runs on this computer; true when it
// runs, or when the system will not say (another account's process).
bool processRunning(qint64 pid);

// When the process pid of this computer started, as the system tells it:
// with the pid it names one process, even after the pid is used again.
// Empty when the system does not say.
QByteArray processStart(qint64 pid);

// Names this start of the computer: the same for every program until it is
// restarted, another one after. Empty when the system gives nothing to tell
// boots apart; a lock then never counts as one of this boot.
QByteArray bootId();

// Removes a file; true when it is gone. On Windows a file another program
// holds open for a moment (a waiter reading a lock) cannot be removed: the
// removal is tried again for a short while.
bool removeSharedFile(const QString &path);

} // namespace larendo::platform
