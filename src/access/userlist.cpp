#include "userlist.h"

#include "platform/codec.h"
#include "platform/inifile.h"
#include "platform/textfile.h"

#include <QFileInfo>

#include <cstring>
#include <vector>

namespace larendo::access {

namespace {

QString listPath(const platform::Course &course) { return course.path(QByteArray(kUserListFile)); }
QString registryPath(const platform::Course &course) { return course.path(QByteArray(kUserRegistryFile)); }

} // namespace

QList<QByteArray> loadUserList(const platform::Course &course)
{
    const QString path = listPath(course);
    if (!QFileInfo::exists(path))
        return {};
    return platform::loadLines(path);
}

QList<QByteArray> loadUserList(platform::FileChange &change, const platform::Course &course)
{
    const QString path = listPath(course);
    if (!QFileInfo::exists(path))
        return {};
    const platform::FileRead read = change.read(path);
    if (read.status != platform::FileRead::Ok)
        platform::raiseCannotOpen(path, read);
    return platform::splitLines(read.bytes);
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

// One map of the registered names, not one set per question, and no copy of
// a name: this runs under the lock of users.ini, and a class waits on it.
UserListSplit splitUserList(const QList<QByteArray> &listLines, const QByteArray &registry)
{
    const QList<QByteArray> sections = registeredIn(registry); // each name once
    platform::AnsiNoCaseMap<qsizetype> registered;
    registered.reserve(static_cast<size_t>(sections.size()));
    for (qsizetype i = 0; i < sections.size(); ++i)
        registered.emplace(std::string_view(sections[i].constData(), static_cast<size_t>(sections[i].size())), i);
    std::vector<bool> listed(static_cast<size_t>(sections.size()), false);
    UserListSplit split;
    for (const QByteArray &line : listLines) {
        if (line.isEmpty())
            continue;
        const auto found = registered.find(std::string_view(line.constData(), static_cast<size_t>(line.size())));
        if (found != registered.end() && !listed[static_cast<size_t>(found->second)]) {
            listed[static_cast<size_t>(found->second)] = true;
            split.listed.append(line);
        }
    }
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (!sections[i].isEmpty() && !listed[static_cast<size_t>(i)])
            split.unlisted.append(sections[i]);
    }
    return split;
}

// A registration runs this under the lock of users.ini while a class waits.
// The list nearly always names the users in the order of their sections
// (every registration appends to both), so the two are matched pair by pair
// first, with no table of names; only a list out of that order is split whole.
QList<QByteArray> unlistedUsers(const QByteArray &listText, const QByteArray &registry)
{
    std::vector<QByteArrayView> sections, lines;
    platform::iniVisitSectionsWithKey(registry, "password", [&](QByteArrayView name) {
        sections.push_back(name);
        return true;
    });
    platform::forEachLine(listText, [&](QByteArrayView line) {
        if (!line.isEmpty())
            lines.push_back(line);
        return true;
    });
    const auto same = [](QByteArrayView a, QByteArrayView b) {
        return platform::equalsIgnoreCaseAnsi(a.data(), a.size(), b.data(), b.size());
    };
    size_t matched = 0;
    while (matched < lines.size() && matched < sections.size() && same(lines[matched], sections[matched]))
        ++matched;
    constexpr size_t kFewLeft = 8; // a registration leaves one; a crash between two writes one more
    if (matched < lines.size() || sections.size() - matched > kFewLeft)
        return splitUserList(platform::splitLines(listText), registry).unlisted;
    QList<QByteArray> unlisted;
    for (size_t k = matched; k < sections.size(); ++k) {
        // A section named like an earlier one is not another user.
        if (platform::iniFirstOfItsName(registry, sections[k]))
            unlisted.append(sections[k].toByteArray());
    }
    return unlisted;
}

QList<QByteArray> registeredUsers(const QList<QByteArray> &listLines, const QByteArray &registry)
{
    UserListSplit split = splitUserList(listLines, registry);
    return split.listed + split.unlisted;
}

QList<QByteArray> loadRegisteredUsers(const platform::Course &course)
{
    const QByteArray registry = platform::readIniContent(registryPath(course));
    return registeredUsers(loadUserList(course), registry);
}

QByteArray loadUserListText(platform::FileChange &change, const platform::Course &course)
{
    const QString path = listPath(course);
    const platform::FileRead read = change.read(path); // no look first: on a share each is a round trip
    if (read.status == platform::FileRead::Missing)
        return {};
    if (read.status != platform::FileRead::Ok)
        platform::raiseCannotOpen(path, read);
    return read.bytes;
}

} // namespace larendo::access
