#pragma once
// The live class relay: a connection of its own listens on larendo_class and
// counts the notifications; the teacher's long polls wait for the count to
// pass the one they last saw. A connection lost is opened again, and the count
// goes up once then, since notifications sent meanwhile were missed.
#include "system.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

typedef struct pg_conn PGconn;

namespace larendo::gateway {

class ClassRelay {
public:
    explicit ClassRelay(std::string conninfo);
    ~ClassRelay();
    ClassRelay(const ClassRelay &) = delete;
    ClassRelay &operator=(const ClassRelay &) = delete;

    void start();
    void stop();

    // Waits until the count passes after, the limit passes or the relay stops; the count then.
    std::int64_t waitPast(std::int64_t after, std::chrono::milliseconds limit);

private:
    void run();
    void relay(PGconn *conn);
    void bump();
    void pause(std::chrono::milliseconds length);

    const std::string conninfo_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t count_ = 0;
    bool stopping_ = false;
    Wakeup wake_; // waited on beside the database's socket, to stop at once
    std::mutex joinMutex_;
    std::thread thread_;
};

} // namespace larendo::gateway
