#include "connection.h"

#include "platform/error.h"

#include <libpq-fe.h>

#include <memory>
#include <vector>

namespace larendo::server {

namespace {

// Owns a result until the end of the scope.
using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

QString serverText(const char *message) { return QString::fromUtf8(message).trimmed(); }

// Raises the error a result carries, if any. The schema's own refusals
// (SQLSTATE class LR) are meant for the user as they are; anything else is
// named as the server's error.
void raiseIfFailed(PGconn *conn, const PGresult *result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    if (!result)
        platform::raise(QStringLiteral("Сервер класса недоступен: %1").arg(serverText(PQerrorMessage(conn))));
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    if (state && QByteArray(state).startsWith("LR") && primary)
        platform::raise(serverText(primary));
    if (state && QByteArray(state) == "42501")
        platform::raise(QStringLiteral("Серверу класса это действие не разрешено: %1")
                            .arg(serverText(primary ? primary : PQresultErrorMessage(result))));
    platform::raise(QStringLiteral("Сервер класса ответил ошибкой: %1")
                        .arg(serverText(primary ? primary : PQresultErrorMessage(result))));
}

} // namespace

Connection::Connection(const QString &conninfo)
{
    conn_ = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString reason = serverText(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        platform::raise(QStringLiteral("Сервер класса недоступен: %1").arg(reason));
    }
    // Names and texts travel as UTF-8 whatever the computer's locale; times as the server tells them.
    PQsetClientEncoding(conn_, "UTF8");
}

Connection::~Connection()
{
    if (conn_)
        PQfinish(conn_);
}

Rows Connection::query(const char *sql, const QList<Value> &params)
{
    // A connection the server dropped (a restart) is made again before the statement is sent, never after.
    if (PQstatus(conn_) == CONNECTION_BAD) {
        PQreset(conn_);
        PQsetClientEncoding(conn_, "UTF8");
    }
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    texts.reserve(size_t(params.size()));
    for (const Value &p : params) {
        texts.push_back(p ? p->toUtf8() : QByteArray());
        values.push_back(p ? texts.back().constData() : nullptr);
    }
    const ResultPtr result(PQexecParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
                           &PQclear);
    raiseIfFailed(conn_, result.get());
    Rows rows;
    const int n = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    rows.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QList<Value> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(result.get(), r, c))
                row.append(std::nullopt);
            else
                row.append(QString::fromUtf8(PQgetvalue(result.get(), r, c), PQgetlength(result.get(), r, c)));
        }
        rows.rows.append(row);
    }
    return rows;
}

void Connection::runScript(const QByteArray &sql)
{
    const ResultPtr result(PQexec(conn_, sql.constData()), &PQclear);
    raiseIfFailed(conn_, result.get());
}

QByteArray Connection::encryptedPassword(const QString &password, const QString &role)
{
    char *hashed = PQencryptPasswordConn(conn_, password.toUtf8().constData(), role.toUtf8().constData(), nullptr);
    if (!hashed)
        platform::raise(QStringLiteral("Пароль не зашифрован: %1").arg(serverText(PQerrorMessage(conn_))));
    const QByteArray text(hashed);
    PQfreemem(hashed);
    return text;
}

} // namespace larendo::server
