#include "usermanagement.h"

#include "store.h"
#include "userlist.h"

#include "platform/codec.h"
#include "platform/filelock.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/textfile.h"

namespace larendo::access {

namespace {

// Runs change on the registry's content under its lock, unless the name is
// the administrator's or has no section; change returns whether to write.
Management underLock(const QByteArray &name, const QByteArray &adminLogin,
                     const std::function<void(QByteArray &registry)> &change)
{
    if (!adminLogin.isEmpty() && platform::equalsIgnoreCaseAnsi(name, adminLogin))
        return Management::AdminLogin;
    const QString path = platform::dataPath(QByteArray(kUserRegistryFile));
    Management result = Management::Done;
    platform::withFileLock(path, [&] {
        QByteArray registry = platform::readIniFile(path);
        if (!platform::iniHasSection(registry, name)) {
            result = Management::NotRegistered;
            return;
        }
        change(registry);
        platform::replaceIniFile(path, registry);
    });
    return result;
}

} // namespace

Management ResetPassword(const QByteArray &name, const QByteArray &newPassword, const QByteArray &adminLogin)
{
    if (newPassword.isEmpty())
        return Management::EmptyPassword;
    return underLock(name, adminLogin,
                     [&](QByteArray &registry) { setEncodedValuesIn(registry, {{name, "password", newPassword}}); });
}

Management RemoveUserAsTeacher(const QByteArray &name, const QByteArray &adminLogin)
{
    return underLock(name, adminLogin, [&](QByteArray &registry) {
        QList<QByteArray> list = loadUserList();
        list.removeIf([&](const QByteArray &line) { return platform::equalsIgnoreCaseAnsi(line, name); });
        platform::saveLines(platform::dataPath(QByteArray(kUserListFile)), list);
        platform::iniEraseSection(registry, name);
    });
}

} // namespace larendo::access
