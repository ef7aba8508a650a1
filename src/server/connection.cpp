#include "connection.h"

#include "libpq.h"

#include "platform/error.h"

#include <memory>
#include <vector>

namespace larendo::server {

namespace {

// Owns a result until the end of the scope.
using ResultPtr = std::unique_ptr<PGresult, decltype(Libpq::clear)>;

QString serverText(const char *message) { return QString::fromUtf8(message).trimmed(); }

// Raises the error a result carries, if any. The schema's own refusals
// (SQLSTATE class LR) are meant for the user as they are; anything else is
// named as the server's error.
void raiseIfFailed(PGconn *conn, const PGresult *result)
{
    const Libpq &pq = libpq();
    const ExecStatusType status = result ? pq.resultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return;
    if (!result)
        platform::raise(QStringLiteral("Сервер класса недоступен: %1").arg(serverText(pq.errorMessage(conn))));
    const char *state = pq.resultErrorField(result, PG_DIAG_SQLSTATE);
    const char *primary = pq.resultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    if (state && QByteArray(state).startsWith("LR") && primary)
        platform::raise(serverText(primary));
    if (state && QByteArray(state) == "42501")
        platform::raise(QStringLiteral("Серверу класса это действие не разрешено: %1")
                            .arg(serverText(primary ? primary : pq.resultErrorMessage(result))));
    platform::raise(QStringLiteral("Сервер класса ответил ошибкой: %1")
                        .arg(serverText(primary ? primary : pq.resultErrorMessage(result))));
}

} // namespace

Connection::Connection(const QString &conninfo)
{
    const Libpq &pq = libpq(); // the library is loaded here, at the first connection
    conn_ = pq.connectdb(conninfo.toUtf8().constData());
    if (pq.status(conn_) != CONNECTION_OK) {
        const QString reason = serverText(pq.errorMessage(conn_));
        pq.finish(conn_);
        conn_ = nullptr;
        platform::raise(QStringLiteral("Сервер класса недоступен: %1").arg(reason));
    }
    // Names and texts travel as UTF-8 whatever the computer's locale; times as the server tells them.
    pq.setClientEncoding(conn_, "UTF8");
    pq.setNoticeReceiver(
        conn_,
        [](void *self, const PGresult *notice) {
            const char *message = libpq().resultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
            static_cast<Connection *>(self)->notices_.append(serverText(message ? message : ""));
        },
        this);
}

Connection::~Connection()
{
    if (conn_)
        libpq().finish(conn_);
}

Rows Connection::query(const char *sql, const QList<Value> &params)
{
    const Libpq &pq = libpq();
    // A connection the server dropped (a restart) is made again before the statement is sent, never after.
    if (pq.status(conn_) == CONNECTION_BAD) {
        pq.reset(conn_);
        pq.setClientEncoding(conn_, "UTF8");
    }
    std::vector<QByteArray> texts;
    std::vector<const char *> values;
    texts.reserve(size_t(params.size()));
    for (const Value &p : params) {
        texts.push_back(p ? p->toUtf8() : QByteArray());
        values.push_back(p ? texts.back().constData() : nullptr);
    }
    const ResultPtr result(pq.execParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0),
                           pq.clear);
    raiseIfFailed(conn_, result.get());
    Rows rows;
    const int n = pq.ntuples(result.get());
    const int columns = pq.nfields(result.get());
    rows.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QList<Value> row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (pq.getisnull(result.get(), r, c))
                row.append(std::nullopt);
            else
                row.append(QString::fromUtf8(pq.getvalue(result.get(), r, c), pq.getlength(result.get(), r, c)));
        }
        rows.rows.append(row);
    }
    return rows;
}

void Connection::runScript(const QByteArray &sql)
{
    const Libpq &pq = libpq();
    const ResultPtr result(pq.exec(conn_, sql.constData()), pq.clear);
    raiseIfFailed(conn_, result.get());
}

} // namespace larendo::server
