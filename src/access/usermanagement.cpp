#include "usermanagement.h"

#include "cipher.h"
#include "userlist.h"

#include "platform/codec.h"
#include "platform/filelock.h"
#include "platform/inifile.h"
#include "platform/textfile.h"

namespace larendo::access {

namespace {

// Runs edit on the registry's content under its lock and writes it, unless
// the name is the administrator's or is not registered (a section with a
// password, as sign-in and registration judge it); then followUp runs with
// the registry as written. Both may run more than once (platform::RepeatableChange),
// each time on the files as read then.
Management underLock(const platform::Course &course, const QByteArray &name, const QByteArray &adminLogin,
                     const std::function<void(QByteArray &registry)> &edit,
                     const std::function<void(platform::FileChange &, const QByteArray &registry)> &followUp = {})
{
    if (!adminLogin.isEmpty() && platform::equalsIgnoreCaseAnsi(name, adminLogin))
        return Management::AdminLogin;
    const QString path = course.path(QByteArray(kUserRegistryFile));
    Management result = Management::Done;
    platform::withFileLock(path, course.fileMemory(), [&](platform::FileChange &change) {
        result = Management::Done;
        QByteArray registry = platform::readIniFile(change, path);
        if (!decodedValueIn(registry, name, "password")) {
            result = Management::NotRegistered;
            return;
        }
        edit(registry);
        platform::replaceIniFile(change, path, registry);
        if (followUp)
            followUp(change, registry);
    });
    return result;
}

} // namespace

Management resetPassword(const platform::Course &course, const QByteArray &name, const QByteArray &newPassword,
                         const QByteArray &adminLogin)
{
    if (newPassword.isEmpty())
        return Management::EmptyPassword;
    return underLock(course, name, adminLogin, [&](QByteArray &registry) {
        setEncodedValuesIn(registry, {{name, "password", newPassword}});
    });
}

Management removeUserAsTeacher(const platform::Course &course, const QByteArray &name, const QByteArray &adminLogin)
{
    // The section goes first, then the line, as a student's own removal does:
    // a kill between the two leaves a line naming nobody, which the next list write drops.
    return underLock(
        course, name, adminLogin, [&](QByteArray &registry) { platform::iniEraseSection(registry, name); },
        [&](platform::FileChange &change, const QByteArray &registry) {
            platform::saveText(change, course.path(QByteArray(kUserListFile)),
                               platform::joinLines(registeredUsers(loadUserList(change, course), registry)));
        });
}

} // namespace larendo::access
