/*
 * Runs a background thread that keeps a LISTEN connection open and raises a shared count for each
 * notification; waitPast lets other threads block on that count. stop sets stopping_ under the
 * mutex, wakes every waiter and the thread's socket wait, then joins. When the connection fails or
 * is lost, run pauses for a growing interval before it tries again.
 */
#include "relay.h"

#include "database.h"

#include <iostream>

namespace larendo::gateway {

ClassRelay::ClassRelay(std::string conninfo) : conninfo_(std::move(conninfo)) {}

ClassRelay::~ClassRelay() { stop(); }

void ClassRelay::start()
{
    thread_ = std::thread([this] { run(); });
}

void ClassRelay::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    wake_.send();
    const std::lock_guard joining(joinMutex_); // stopped from the signal's thread and from serve() alike
    if (thread_.joinable())
        thread_.join();
}

std::int64_t ClassRelay::waitPast(std::int64_t after, std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    // The count is returned whether or not it passed after: with after 5 and no notification
    // before the limit, 5 comes back and the caller sees no change.
    changed_.wait_for(lock, limit, [&] { return count_ > after || stopping_; });
    return count_;
}

void ClassRelay::bump()
{
    {
        const std::lock_guard lock(mutex_);
        ++count_;
    }
    changed_.notify_all();
}

// Sleeps, unless the relay is stopped meanwhile.
void ClassRelay::pause(std::chrono::milliseconds length)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, length, [this] { return stopping_; });
}

// Counts the notifications that arrive on conn until it is lost or the relay stops.
void ClassRelay::relay(PGconn *conn)
{
    for (;;) {
        if (wake_.waitReadable(PQsocket(conn)) != Wakeup::Waited::Readable)
            return; // stopping, or the system cannot wait
        if (PQconsumeInput(conn) == 0) {
            std::cerr << "class relay: " << connectionError(conn) << std::endl;
            return;
        }
        // Every notification queued by one read is counted, not only the first.
        while (PGnotify *notification = PQnotifies(conn)) {
            PQfreemem(notification);
            bump();
        }
    }
}

void ClassRelay::run()
{
    bool first = true;
    // The pause goes 500, 1000, 2000 and 4000 ms, then stays at 5000 ms, and returns to 500 after
    // a successful connection.
    auto retry = std::chrono::milliseconds(500);
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_)
                return;
        }
        std::string reason;
        DbConnection conn = openConnection(conninfo_, reason);
        if (conn) {
            const DbResult result(PQexec(conn.get(), "LISTEN larendo_class"));
            if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
                reason = errorMessage(conn.get(), result.get());
                conn.reset();
            }
        }
        if (!conn) {
            std::cerr << "class relay: " << reason << std::endl;
            pause(retry);
            retry = std::min(retry * 2, std::chrono::milliseconds(5000));
            continue;
        }
        retry = std::chrono::milliseconds(500);
        if (!first) {
            std::cerr << "class relay: listening again" << std::endl;
            bump();
        }
        first = false;
        relay(conn.get());
    }
}

} // namespace larendo::gateway
