#include "system_p.h"

#include <QFile>

namespace larendo::platform {

void readOpenFile(int fd, qint64 limit, SharedRead &r)
{
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        r.status = SharedRead::Unreadable;
        r.reason = file.errorString();
        return;
    }
    r.bytes = file.readAll(); // a regular file of a size checked just now: its end is near
    if (file.error() != QFileDevice::NoError) {
        r.status = SharedRead::Unreadable;
        r.reason = file.errorString();
        r.bytes.clear();
        return;
    }
    r.status = r.bytes.size() > limit ? SharedRead::TooLarge : SharedRead::Ok;
    if (r.status == SharedRead::TooLarge) {
        r.stamp.size = r.bytes.size();
        r.bytes.clear();
    }
}

} // namespace larendo::platform
