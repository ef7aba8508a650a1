#pragma once
// Setting up a class server's database from a course folder, and reading it
// all back: the work of --server-init and --server-export, done by the role
// that owns the database.
#include "connection.h"
#include "folderimport.h"

#include <QString>
#include <QStringList>

namespace larendo::server {

// The login role of the class's programs.
inline constexpr const char *kClassRole = "larendo_class";

// Whether the database holds the server's schema already.
bool isInitialised(Connection &connection);

struct InitReport {
    bool changed = false; // false: the database was set up before and nothing was done
    bool roleMade = false;
    QStringList lines; // what was imported, in Russian, one thing a line
};

// In one transaction: the schema and its functions, the class role (made with
// classPassword when it does not exist yet) and everything of the folder's
// content. An initialised database is left as it is.
InitReport initialise(Connection &connection, const FolderContent &content, const QString &classPassword);

// Everything the server holds, as the folder's files hold it (passwords
// empty), with the folder's files init kept and which of their passwords the
// server still holds. The tests only when this role may read them; a note
// says so otherwise.
FolderContent readServer(Connection &connection);

} // namespace larendo::server
