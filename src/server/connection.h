#pragma once
// One connection to the class server over libpq, closed when it goes out of
// scope. Statements take their values as parameters, never spliced into the
// SQL text; failures are the platform's PlatformError with a Russian text.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

typedef struct pg_conn PGconn;

namespace larendo::server {

// A statement's parameter or a result's cell: text, or nothing for SQL NULL.
using Value = std::optional<QString>;

struct Rows {
    QList<QList<Value>> rows;
    QString text(int row, int column = 0) const { return rows.value(row).value(column).value_or(QString()); }
    int size() const { return static_cast<int>(rows.size()); }
};

class Connection {
public:
    // conninfo is a libpq connection string ("host=… dbname=…", "service=…")
    // or URI. Raises when the server cannot be reached or refuses the login.
    explicit Connection(const QString &conninfo);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Runs one statement with $1, $2 … bound to params.
    Rows query(const char *sql, const QList<Value> &params = {});

    // Runs the program's own SQL text, which may hold many statements. Never
    // given text a user typed.
    void runScript(const QByteArray &sql);

    PGconn *handle() const { return conn_; }

    // The server's notices and warnings on this connection, in the order
    // received: kept here rather than printed by the library on the
    // program's error output.
    const QStringList &notices() const { return notices_; }

private:
    PGconn *conn_ = nullptr;
    QStringList notices_;
};

// Runs change inside a transaction: committed when it returns, rolled back when it raises.
template <typename F>
void inTransaction(Connection &connection, F change)
{
    connection.runScript("BEGIN");
    try {
        change();
    } catch (...) {
        try {
            connection.runScript("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    connection.runScript("COMMIT");
}

} // namespace larendo::server
