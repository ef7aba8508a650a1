#pragma once
// The periodic sweep: every so often the gateway asks the database to finish
// the timed runs past their deadline (graded and logged), so that a run whose
// computer went away still ends on time.
#include "pool.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace larendo::gateway {

class Sweeper {
public:
    Sweeper(ConnectionPool &pool, std::chrono::seconds every, std::chrono::milliseconds poolWait);
    ~Sweeper();
    Sweeper(const Sweeper &) = delete;
    Sweeper &operator=(const Sweeper &) = delete;

    void start();
    void stop();

private:
    void run();
    void sweepOnce();

    ConnectionPool &pool_;
    const std::chrono::seconds every_;
    const std::chrono::milliseconds poolWait_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::mutex joinMutex_;
    std::thread thread_;
};

} // namespace larendo::gateway
