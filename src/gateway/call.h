#pragma once
// One request's statement on a pooled connection, and its outcome as the
// answer the client gets: the function's JSON, or the error's status.
#include "answer.h"
#include "pool.h"

#include <string>
#include <vector>

namespace larendo::gateway {

struct CallLimits {
    std::chrono::milliseconds poolWait{5000}; // how long a request waits for a free connection
};

// Runs sql (one row, one column of JSON text) with params as $1, $2 … A
// connection the server dropped before it answered is opened again and the
// statement sent once more: every op is safe to repeat.
Answer runCall(ConnectionPool &pool, const CallLimits &limits, const std::string &sql,
               const std::vector<std::string> &params);

} // namespace larendo::gateway
