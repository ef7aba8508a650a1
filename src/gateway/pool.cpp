/*
 * Lends out a fixed set of connection slots, each opened lazily and checked each time it is lent.
 * lease takes a free slot index under the mutex, then readies its connection outside it. The Lease
 * gives the slot back when it is destroyed, which wakes one waiter.
 */
#include "pool.h"

namespace larendo::gateway {

ConnectionPool::ConnectionPool(std::string conninfo, int size, std::chrono::milliseconds statementTimeout)
    : conninfo_(std::move(conninfo)),
      setTimeout_("SET statement_timeout = " + std::to_string(statementTimeout.count())), connections_(size_t(size))
{
    // Filled in reverse, so slot 0 is lent first and a slot just given back is the next one taken,
    // which keeps few connections open.
    for (int slot = size - 1; slot >= 0; --slot)
        free_.push_back(slot);
}

ConnectionPool::Lease ConnectionPool::lease(std::chrono::milliseconds wait)
{
    int slot = -1;
    {
        std::unique_lock lock(mutex_);
        // A timed-out wait gives a Lease with slot -1, which gives nothing back.
        if (!released_.wait_for(lock, wait, [this] { return !free_.empty(); }))
            return Lease(this, -1);
        slot = free_.back();
        free_.pop_back();
    }
    Lease lease(this, slot);
    lease.conn_ = ready(slot, lease.reason_);
    return lease;
}

// The slot's connection, checked without a round trip: what the server said
// while it lay idle (it was terminated, the server went down) is read first.
PGconn *ConnectionPool::ready(int slot, std::string &reason)
{
    DbConnection &conn = connections_[size_t(slot)];
    // A connection that failed, or that was left inside a transaction, is closed and opened
    // afresh.
    if (conn
        && (PQconsumeInput(conn.get()) == 0 || PQstatus(conn.get()) != CONNECTION_OK
            || PQtransactionStatus(conn.get()) != PQTRANS_IDLE))
        conn.reset();
    if (conn)
        return conn.get();
    DbConnection fresh = openConnection(conninfo_, reason);
    if (!fresh)
        return nullptr;
    const DbResult set(PQexec(fresh.get(), setTimeout_.c_str()));
    if (PQresultStatus(set.get()) != PGRES_COMMAND_OK) {
        reason = errorMessage(fresh.get(), set.get());
        return nullptr;
    }
    conn = std::move(fresh);
    return conn.get();
}

void ConnectionPool::giveBack(int slot)
{
    {
        const std::lock_guard lock(mutex_);
        free_.push_back(slot);
    }
    released_.notify_one();
}

ConnectionPool::Lease::Lease(Lease &&other) noexcept
    : pool_(other.pool_), slot_(other.slot_), conn_(other.conn_), reason_(std::move(other.reason_))
{
    // The moved-from lease gives no slot back, so each slot returns once.
    other.slot_ = -1;
    other.conn_ = nullptr;
}

ConnectionPool::Lease::~Lease()
{
    if (slot_ >= 0)
        pool_->giveBack(slot_);
}

void ConnectionPool::Lease::drop()
{
    if (slot_ >= 0 && conn_)
        pool_->connections_[size_t(slot_)].reset();
    conn_ = nullptr;
}

} // namespace larendo::gateway
