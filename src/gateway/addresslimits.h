#pragma once
// What one client address may hold of the gateway: open connections, counted
// from the first step of each TLS handshake (so connections that never send a
// byte count too) until the session is freed, with a short time for the
// handshake itself; and requests per second, a bucket per address.
#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace larendo::gateway {

class ConnectionLimit {
public:
    ConnectionLimit(int perAddress, std::chrono::seconds handshakeTime);
    ~ConnectionLimit();
    ConnectionLimit(const ConnectionLimit &) = delete;
    ConnectionLimit &operator=(const ConnectionLimit &) = delete;

    // Counts every session of ctx; a connection beyond the limit, or whose
    // handshake outlasts its time, is shut down, which ends its handshake at once.
    void install(SSL_CTX &ctx);

    int open(const std::string &address) const;

private:
    struct Session;
    static void onInfo(const SSL *ssl, int where, int ret);
    static void onFree(void *parent, void *pointer, CRYPTO_EX_DATA *, int, long, void *self);
    void begin(SSL *ssl);
    void handshakeDone(SSL *ssl);
    void end(Session *session);
    void watch();

    const int perAddress_;
    const std::chrono::seconds handshakeTime_;
    int sessionIndex_ = -1;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, int> open_;
    std::map<Session *, std::chrono::steady_clock::time_point> handshaking_; // and their deadlines
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread watcher_;
};

class RequestRate {
public:
    RequestRate(int perSecond, int burst);

    // Takes one request of address's bucket; false when it is empty, with the
    // seconds until it holds one again.
    bool take(const std::string &address, int &retryAfter);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point filled;
    };
    const double perSecond_;
    const double burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

// The peer's address of a socket, an IPv4 one as such even on an IPv6 socket; "" when unknown.
std::string peerAddress(int fd);

// The same form from the text the HTTP layer gives.
std::string normalisedAddress(const std::string &address);

} // namespace larendo::gateway
