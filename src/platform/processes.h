#pragma once
// This computer's processes and boot, as a lock file's reader judges them.
// One implementation per system (processes_posix.cpp, processes_win.cpp).
#include <QByteArray>
#include <QtGlobal>

namespace larendo::platform {

// False only when no process of that id runs on this computer; true when it
// runs, or when the system will not say (another account's process).
bool processRunning(qint64 pid);

// Names this start of the computer: the same for every program until it is
// restarted, another one after. Empty when the system gives nothing to tell
// boots apart; a lock then never counts as one of this boot.
QByteArray bootId();

} // namespace larendo::platform
