#pragma once
// The gateway: HTTPS in front, the pool of database connections behind, and
// between them the door's checks. Only POST /v1/<op> with a JSON object.
#include "options.h"

#include <functional>
#include <memory>
#include <string>

namespace larendo::gateway {

class Gateway {
public:
    explicit Gateway(const Options &options);
    ~Gateway();
    Gateway(const Gateway &) = delete;
    Gateway &operator=(const Gateway &) = delete;

    // Loads the certificate and binds the address; false, with the reason in Russian, when either fails.
    bool bind(std::string &reason);
    // The setting line the class computers are given: server=https://HOST:PORT/#sha256=<hex>.
    std::string settingLine() const;
    // Serves until stop(); false when serving failed.
    bool serve();
    // Ends serve() from any thread (a signal's).
    void stop();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace larendo::gateway
