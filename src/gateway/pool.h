#pragma once
// The gateway's connections to the database: a fixed number, each lent to one
// request at a time. A connection is opened when first needed and opened again
// when the server dropped it (a restart), so the gateway starts and keeps
// running while the database is away, answering 503 meanwhile.
#include "database.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace larendo::gateway {

class ConnectionPool {
public:
    // statementTimeout: the longest a statement may run before the server cancels it.
    ConnectionPool(std::string conninfo, int size, std::chrono::milliseconds statementTimeout);
    ConnectionPool(const ConnectionPool &) = delete;
    ConnectionPool &operator=(const ConnectionPool &) = delete;

    class Lease;
    // A connection for the caller alone until the lease goes: check it with
    // waited() (false: none was free within wait) and connection() (null: the
    // database cannot be reached now, reason() says why).
    Lease lease(std::chrono::milliseconds wait);

private:
    void giveBack(int slot);
    PGconn *ready(int slot, std::string &reason);

    const std::string conninfo_;
    const std::string setTimeout_;
    std::vector<DbConnection> connections_; // a slot's connection belongs to its lease while lent
    std::vector<int> free_;
    std::mutex mutex_;
    std::condition_variable released_;
};

class ConnectionPool::Lease {
public:
    Lease(Lease &&other) noexcept;
    Lease &operator=(Lease &&) = delete;
    ~Lease();

    bool waited() const { return slot_ >= 0; }
    PGconn *connection() const { return conn_; }
    const std::string &reason() const { return reason_; }
    // Closes the connection, which the next lease of its slot opens again.
    void drop();

private:
    friend class ConnectionPool;
    Lease(ConnectionPool *pool, int slot) : pool_(pool), slot_(slot) {}

    ConnectionPool *pool_ = nullptr;
    int slot_ = -1;
    PGconn *conn_ = nullptr;
    std::string reason_;
};

} // namespace larendo::gateway
