/*
 * A thread pool for the HTTP server that starts a thread when fewer threads are idle than jobs are
 * waiting, up to max_. enqueue, work and shutdown share the job deque, the thread map, idle_ and
 * finished_ under mutex_, and workers wait on wake_. A worker that waits idleLife_ with nothing to
 * do while more than keep_ threads are alive records its id in finished_ and returns. The next
 * enqueue or shutdown then joins it outside the lock.
 */
#include "taskqueue.h"

namespace larendo::gateway {

GrowingTaskQueue::GrowingTaskQueue(size_t keep, size_t maxThreads, std::chrono::seconds idleLife)
    : keep_(keep), max_(maxThreads), idleLife_(idleLife)
{
}

GrowingTaskQueue::~GrowingTaskQueue() { shutdown(); }

void GrowingTaskQueue::enqueue(std::function<void()> fn)
{
    std::unique_lock lock(mutex_);
    // Reaping first keeps threads_.size() to live threads, so the max_ check below does not count
    // exited ones.
    joinFinished(lock);
    jobs_.push_back(std::move(fn));
    // With one idle thread and one queued job, no thread is added; if a second job arrives before
    // the first is taken, 1 < 2 and a thread starts unless max_ is reached, in which case the job
    // waits in the queue.
    if (idle_ < jobs_.size() && threads_.size() < max_) {
        // The new thread blocks on mutex_ until enqueue unlocks, so its entry in threads_ exists
        // before work() can read threads_.
        std::thread thread([this] { work(); });
        const std::thread::id id = thread.get_id();
        threads_.emplace(id, std::move(thread));
    }
    lock.unlock();
    wake_.notify_one();
}

void GrowingTaskQueue::shutdown()
{
    std::map<std::thread::id, std::thread> threads;
    {
        std::unique_lock lock(mutex_);
        shutdown_ = true;
        joinFinished(lock);
        // The threads are moved out under the lock and joined after it is released, because
        // workers need mutex_ to see shutdown_ and return.
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (auto &[id, thread] : threads)
        thread.join();
}

size_t GrowingTaskQueue::threads() const
{
    const std::lock_guard lock(mutex_);
    // Exited threads stay in threads_ until joined, so they are subtracted.
    return threads_.size() - finished_.size();
}

void GrowingTaskQueue::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        // woken is false only when the time-out passed with no job and no shutdown.
        const bool woken = wake_.wait_for(lock, idleLife_, [this] { return !jobs_.empty() || shutdown_; });
        --idle_;
        if (jobs_.empty()) {
            // Asked to stop, or idle too long while others can take the next connection.
            const size_t alive = threads_.size() - finished_.size();
            // Queued jobs are still run during shutdown, since the empty check comes first; on
            // shutdown no id is recorded because shutdown joins every thread from its own map.
            if (shutdown_ || (!woken && alive > keep_)) {
                if (!shutdown_)
                    finished_.push_back(std::this_thread::get_id());
                return;
            }
            continue;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        // The job runs unlocked, so enqueue and other workers are not held up.
        job();
        lock.lock();
    }
}

// Joins the threads that ended of idleness; they have returned, or are returning, from work().
void GrowingTaskQueue::joinFinished(std::unique_lock<std::mutex> &lock)
{
    std::vector<std::thread> done;
    for (const std::thread::id id : finished_) {
        auto it = threads_.find(id);
        done.push_back(std::move(it->second));
        threads_.erase(it);
    }
    finished_.clear();
    // The joins run with the lock released, so callers and workers are not held up while a thread
    // finishes exiting.
    lock.unlock();
    for (std::thread &t : done)
        t.join();
    lock.lock();
}

} // namespace larendo::gateway
