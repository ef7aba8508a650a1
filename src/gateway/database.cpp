/*
 * Opens libpq connections with the gateway's defaults and turns libpq's failures into the one-line
 * texts and SQLSTATEs that callers test. Messages are flattened by oneLine before they are
 * returned. connectionLost decides from the connection's status and the state whether the session
 * itself is gone.
 */
#include "database.h"

#include <cstdlib>
#include <vector>

namespace larendo::gateway {

namespace {

// Turns line breaks into spaces and drops trailing spaces, so "msg\n" becomes "msg".
std::string oneLine(std::string text)
{
    for (char &c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

DbConnection openConnection(const std::string &conninfo, std::string &reason)
{
    // Defaults first: libpq keeps the last value of a key word, so what conninfo says wins.
    std::vector<const char *> keys = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
                                      "application_name"};
    std::vector<const char *> values = {"5", "30", "10", "3", "larendo-server"};
    const char *password = std::getenv("LARENDO_DATABASE_PASSWORD");
    // An empty variable counts as unset, leaving libpq to find the password itself.
    if (password && *password) {
        keys.push_back("password");
        values.push_back(password);
    }
    // conninfo goes in as dbname: with expand_dbname 1 in the call below, libpq reads it as a
    // whole connection string or URI.
    keys.push_back("dbname");
    values.push_back(conninfo.c_str());
    keys.push_back(nullptr);
    values.push_back(nullptr);
    DbConnection conn(PQconnectdbParams(keys.data(), values.data(), 1));
    // On this path, DbConnection frees the failed handle when it goes out of scope.
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        reason = conn ? connectionError(conn.get()) : std::string("out of memory");
        return nullptr;
    }
    // Names and texts travel as UTF-8 whatever the server's default.
    PQsetClientEncoding(conn.get(), "UTF8");
    return conn;
}

std::string connectionError(const PGconn *conn) { return oneLine(PQerrorMessage(conn)); }

std::string sqlState(const PGresult *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? state : "";
}

std::string errorMessage(const PGconn *conn, const PGresult *result)
{
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (primary)
        return oneLine(primary);
    return connectionError(conn);
}

bool connectionLost(const PGconn *conn, const std::string &state)
{
    // 57P01..57P03: the server terminates the session (a restart, an administrator's command).
    return PQstatus(conn) != CONNECTION_OK || state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02"
           || state == "57P03";
}

} // namespace larendo::gateway
