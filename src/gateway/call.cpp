#include "call.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>

namespace larendo::gateway {

namespace {

// The answer for a statement that failed with state: the schema's own refusals
// (class LR) go to the user as they are, with their code.
Answer failureAnswer(const std::string &state, const std::string &message)
{
    if (state.rfind("LR", 0) == 0)
        return errorAnswer(422, message, state);
    if (state == "57014") // query_canceled: the statement ran out of its time
        return errorAnswer(504, texts::timedOut);
    if (state == "53300" || state.rfind("08", 0) == 0 || state.rfind("57P", 0) == 0) {
        Answer answer = errorAnswer(503, texts::unavailable);
        answer.retryAfter = 1;
        return answer;
    }
    std::cerr << "database error " << state << ": " << message << std::endl;
    return errorAnswer(500, texts::internal);
}

// Says that the database cannot be reached, once in a while: a class retrying
// through an outage would otherwise fill the log with the same line.
void reportUnreachable(const std::string &reason)
{
    static std::atomic<std::int64_t> lastReported{0};
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::int64_t last = lastReported;
    if ((last == 0 || now - last >= 10) && lastReported.compare_exchange_strong(last, now))
        std::cerr << "database unreachable: " << reason << std::endl;
}

} // namespace

Answer runCall(ConnectionPool &pool, const CallLimits &limits, const std::string &sql,
               const std::vector<std::string> &params)
{
    std::vector<const char *> values;
    values.reserve(params.size());
    for (const std::string &p : params)
        values.push_back(p.c_str());
    for (int attempt = 0;; ++attempt) {
        ConnectionPool::Lease lease = pool.lease(limits.poolWait);
        if (!lease.waited()) {
            Answer answer = errorAnswer(503, texts::busy);
            answer.retryAfter = 1;
            return answer;
        }
        if (!lease.connection()) {
            reportUnreachable(lease.reason());
            Answer answer = errorAnswer(503, texts::unavailable);
            answer.retryAfter = 1;
            return answer;
        }
        PGconn *conn = lease.connection();
        const DbResult result(
            PQexecParams(conn, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
        if (PQresultStatus(result.get()) == PGRES_TUPLES_OK) {
            if (PQntuples(result.get()) < 1 || PQgetisnull(result.get(), 0, 0))
                return {200, "null"};
            return {200, std::string(PQgetvalue(result.get(), 0, 0), size_t(PQgetlength(result.get(), 0, 0)))};
        }
        const std::string state = sqlState(result.get());
        const std::string message = errorMessage(conn, result.get());
        if (connectionLost(conn, state)) {
            lease.drop();
            if (attempt == 0)
                continue;
        }
        return failureAnswer(state.empty() ? "08006" : state, message);
    }
}

} // namespace larendo::gateway
