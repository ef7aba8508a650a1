#include "sweep.h"

#include <iostream>

namespace larendo::gateway {

Sweeper::Sweeper(ConnectionPool &pool, std::chrono::seconds every, std::chrono::milliseconds poolWait)
    : pool_(pool), every_(every), poolWait_(poolWait)
{
}

Sweeper::~Sweeper() { stop(); }

void Sweeper::start()
{
    thread_ = std::thread([this] { run(); });
}

void Sweeper::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    const std::lock_guard joining(joinMutex_); // stopped from the signal's thread and from serve() alike
    if (thread_.joinable())
        thread_.join();
}

void Sweeper::run()
{
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, every_, [this] { return stopping_; })) {
        lock.unlock();
        sweepOnce();
        lock.lock();
    }
}

void Sweeper::sweepOnce()
{
    ConnectionPool::Lease lease = pool_.lease(poolWait_);
    if (!lease.connection())
        return; // busy or away: the next turn sweeps what this one would have
    const DbResult result(PQexec(lease.connection(), "SELECT larendo.sweep()"));
    if (PQresultStatus(result.get()) == PGRES_TUPLES_OK)
        return;
    const std::string state = sqlState(result.get());
    if (connectionLost(lease.connection(), state)) {
        lease.drop();
        return;
    }
    if (state == "42883")
        return; // a schema older than the sweep has no function to call
    std::cerr << "sweep: " << state << " " << errorMessage(lease.connection(), result.get()) << std::endl;
}

} // namespace larendo::gateway
