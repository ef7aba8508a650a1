#include "userlist.h"

#include "platform/codec.h"
#include "platform/inifile.h"
#include "platform/textfile.h"

#include <QFileInfo>
#include <QSet>

#include <cstring>

namespace larendo::access {

namespace {

QString listPath(const platform::Course &course) { return course.path(QByteArray(kUserListFile)); }
QString registryPath(const platform::Course &course) { return course.path(QByteArray(kUserRegistryFile)); }

QByteArray folded(const QByteArray &name)
{
    QByteArray f = name;
    for (char &c : f)
        c = static_cast<char>(platform::foldAnsi(static_cast<unsigned char>(c)));
    return f;
}

} // namespace

QList<QByteArray> loadUserList(const platform::Course &course)
{
    const QString path = listPath(course);
    if (!QFileInfo::exists(path))
        return {};
    return platform::loadLines(path);
}

bool linesHold(const QByteArray &content, const QByteArray &name)
{
    const char *data = content.constData();
    const unsigned char *fold = platform::ansiFoldTable();
    const auto matches = [&](qsizetype b, qsizetype e) {
        // Names of a class mostly differ in their last characters (numbered names): those first.
        return e - b == name.size()
               && (e == b
                   || fold[static_cast<unsigned char>(data[e - 1])] == fold[static_cast<unsigned char>(name.back())])
               && platform::equalsIgnoreCaseAnsi(data + b, e - b, name.constData(), name.size());
    };
    bool found = false;
    platform::forEachLine(content, [&](QByteArrayView line) {
        found = matches(line.data() - data, line.data() - data + line.size());
        return !found;
    });
    return found;
}

QList<QByteArray> registeredIn(const QByteArray &registry)
{
    return platform::iniSectionsWithKey(registry, "password");
}

namespace {

// The registered users split by whether the list holds their line.
struct Split {
    QList<QByteArray> listed;   // as the lines spell them, in list order, each once
    QList<QByteArray> unlisted; // as the sections spell them, in users.ini order
};

Split splitByList(const QList<QByteArray> &listLines, const QByteArray &registry)
{
    const QList<QByteArray> sections = registeredIn(registry);
    QSet<QByteArray> registered;
    for (const QByteArray &name : sections)
        registered.insert(folded(name));
    Split split;
    QSet<QByteArray> listed;
    for (const QByteArray &line : listLines) {
        const QByteArray key = folded(line);
        if (!line.isEmpty() && registered.contains(key) && !listed.contains(key)) {
            listed.insert(key);
            split.listed.append(line);
        }
    }
    for (const QByteArray &name : sections) {
        if (!name.isEmpty() && !listed.contains(folded(name)))
            split.unlisted.append(name);
    }
    return split;
}

} // namespace

QList<QByteArray> registeredUsers(const QList<QByteArray> &listLines, const QByteArray &registry)
{
    Split split = splitByList(listLines, registry);
    return split.listed + split.unlisted;
}

QList<QByteArray> unlistedUsers(const QList<QByteArray> &listLines, const QByteArray &registry)
{
    return splitByList(listLines, registry).unlisted;
}

QList<QByteArray> loadRegisteredUsers(const platform::Course &course)
{
    const QByteArray registry = platform::readIniContent(registryPath(course));
    return registeredUsers(loadUserList(course), registry);
}

QByteArray loadUserListText(const platform::Course &course)
{
    const QString path = listPath(course);
    if (!QFileInfo::exists(path))
        return {};
    return platform::loadText(path);
}

} // namespace larendo::access
