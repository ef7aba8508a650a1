#include "adminsettings.h"

#include "platform/filelock.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFileInfo>

namespace larendo::access {

AdminSettings parseAdminSettings(const QByteArray &line)
{
    AdminSettings s;
    QByteArray *fields[] = {&s.login, &s.password, &s.testLogPath};
    int field = 0;
    for (const char c : line) {
        if (c == '|')
            ++field;
        else if (field < 3)
            fields[field]->append(c);
    }
    return s;
}

QByteArray composeAdminSettings(const AdminSettings &s) { return s.login + '|' + s.password + '|' + s.testLogPath; }

AdminSettings readAdminSettings(const platform::Course &course)
{
    const QList<QByteArray> lines =
        platform::splitLines(platform::readWholeFile(course.path(QByteArray(kAdminSettingsFile))));
    return parseAdminSettings(lines.value(0));
}

// Under the file's lock, as every replacement of a shared file: the copies a
// replacement cut short left beside the file (passwords in them) are cleared
// only there, and two administrators' saves never meet in the write in place a
// folder that refuses renames needs.
void writeAdminSettings(const platform::Course &course, const QByteArray &login, const QByteArray &password,
                        const QByteArray &testLogPath)
{
    const QString path = course.path(QByteArray(kAdminSettingsFile));
    const QByteArray content = platform::joinLines({composeAdminSettings({login, password, testLogPath})});
    if (!QFileInfo(path).absoluteDir().exists())
        return platform::writeWholeFile(path, content); // no lock there: the write says what is missing
    platform::withFileLock(path, course.fileMemory(),
                           [&](platform::FileChange &change) { platform::writeWholeFile(change, path, content); });
}

} // namespace larendo::access
