#pragma once
// The user list file "users": one registered name per line, in order of
// registration, Windows-1251, every line ended by CR LF. The list is the
// order of names, not the proof of one: a name is registered when users.ini
// holds its section with a password (see userregistry.h).
#include "platform/course.h"
#include "platform/filechange.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace larendo::access {

inline constexpr const char *kUserListFile = "users";
inline constexpr const char *kUserRegistryFile = "\\users.ini";

// The lines of the list. A missing file is an empty list (a fresh course
// folder, or one whose list was deleted); one that exists but cannot be read
// raises "Cannot open file ...".
QList<QByteArray> loadUserList(const platform::Course &course);
// The same read by a change under the lock of users.ini, which then writes
// the list only while it is the one it read.
QList<QByteArray> loadUserList(platform::FileChange &change, const platform::Course &course);

// The list file's text as such a change reads it; a missing file is empty.
QByteArray loadUserListText(platform::FileChange &change, const platform::Course &course);

// True when a line of the content equals name in any letter case; searched
// where it lies, line by line.
bool linesHold(const QByteArray &content, const QByteArray &name);

// The registered names of users.ini content, as the sections write them.
QList<QByteArray> registeredIn(const QByteArray &registry);

// The registered users in the order a class knows them: the lines of the list
// that name one (each name once, spelt as the line spells it), then those
// whose line is missing, in the order of users.ini. Lines naming nobody are
// left out.
QList<QByteArray> registeredUsers(const QList<QByteArray> &listLines, const QByteArray &registry);

// The registered users split by whether the list holds their line:
// registeredUsers is listed + unlisted.
struct UserListSplit {
    QList<QByteArray> listed;   // as the lines spell them, in list order, each once
    QList<QByteArray> unlisted; // as the sections spell them, in users.ini order
};
UserListSplit splitUserList(const QList<QByteArray> &listLines, const QByteArray &registry);

// Only the unlisted of splitUserList, from the list file's text.
QList<QByteArray> unlistedUsers(const QByteArray &listText, const QByteArray &registry);

// The same from the two files as they are now.
QList<QByteArray> loadRegisteredUsers(const platform::Course &course);

} // namespace larendo::access
