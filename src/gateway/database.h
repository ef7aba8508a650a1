#pragma once
// libpq, as every part of the gateway opens and reads it: connections that
// close themselves, results that free themselves, and what a failure means.
#include <libpq-fe.h>

#include <memory>
#include <string>

namespace larendo::gateway {

struct ConnectionCloser {
    void operator()(PGconn *conn) const { PQfinish(conn); }
};
struct ResultFreer {
    void operator()(PGresult *result) const { PQclear(result); }
};
using DbConnection = std::unique_ptr<PGconn, ConnectionCloser>;
using DbResult = std::unique_ptr<PGresult, ResultFreer>;

// Opens a connection with conninfo (a libpq string or URI). The password, when
// conninfo holds none, comes from LARENDO_DATABASE_PASSWORD or libpq's own
// password file. A dead peer is noticed within a minute (TCP keep-alives) and
// a connection attempt gives up after 5 s, unless conninfo says otherwise.
// Null, with the reason, when the database cannot be reached.
DbConnection openConnection(const std::string &conninfo, std::string &reason);

// libpq's message for the connection, on one line.
std::string connectionError(const PGconn *conn);

// A result's SQLSTATE, or "" when there is none (the connection failed before the server answered).
std::string sqlState(const PGresult *result);

// The primary message of a result's error, on one line.
std::string errorMessage(const PGconn *conn, const PGresult *result);

// Whether the connection is gone or going: the server closed it, or said it was shutting down.
bool connectionLost(const PGconn *conn, const std::string &state);

} // namespace larendo::gateway
