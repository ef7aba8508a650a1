#pragma once
// Setting up a class server's database from a course folder, and reading it
// all back: the work of --server-init and --server-export, done by the role
// that owns the database.
#include "connection.h"
#include "folderimport.h"

#include <QString>
#include <QStringList>

namespace larendo::server {

// The role the class's gateway logs in as: made by the database's superuser
// before the set-up, which grants it the schema's functions.
inline constexpr const char *kClassRole = "larendo_class";

// The longest password the server takes (its max_password_length()).
inline constexpr int kMaxPasswordLength = 256;

// Whether the database holds the server's schema already.
bool isInitialised(Connection &connection);

// What the server takes besides the folder's content.
struct InitSettings {
    QString adminPassword; // the administrator's on the server: the folder's own is not carried over
    QString timeZone;      // the course's, an IANA name; empty: this computer's
};

struct InitReport {
    bool changed = false; // false: the database was set up before and nothing was done
    QStringList lines;    // what was imported, in Russian, one thing a line
};

// In one transaction: the schema and its functions, granted to the class
// role, which must exist, and everything of the folder's content. An
// initialised database is left as it is. Raises in Russian when the class
// role is missing or the time zone is one the server does not know.
InitReport initialise(Connection &connection, const FolderContent &content, const InitSettings &settings);

// Everything the server holds, as the folder's files hold it (passwords
// empty). The tests only when this role may read them; a note says so otherwise.
FolderContent readServer(Connection &connection);

} // namespace larendo::server
