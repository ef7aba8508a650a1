#pragma once
// The threads that serve connections: one for each connection at work, made
// when none is idle. A fixed few would let idle connections (a handshake never
// finished, a keep-alive never used) hold every thread until their time-outs,
// while real clients waited behind them; here each waits in a thread of its own.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace larendo::gateway {

class GrowingTaskQueue : public httplib::TaskQueue {
public:
    // At most maxThreads at once (further connections wait their turn); a
    // thread idle for idleLife ends, down to keep threads.
    GrowingTaskQueue(size_t keep, size_t maxThreads, std::chrono::seconds idleLife);
    ~GrowingTaskQueue() override;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    size_t threads() const;

private:
    void work();
    void joinFinished(std::unique_lock<std::mutex> &lock);

    const size_t keep_;
    const size_t max_;
    const std::chrono::seconds idleLife_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::map<std::thread::id, std::thread> threads_;
    std::vector<std::thread::id> finished_; // ended on their own, to be joined
    size_t idle_ = 0;
    bool shutdown_ = false;
};

} // namespace larendo::gateway
