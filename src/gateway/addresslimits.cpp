#include "addresslimits.h"

#include "system.h"

#include <cmath>
#include <iostream>

namespace larendo::gateway {

struct ConnectionLimit::Session {
    ConnectionLimit *limit;
    std::string address;
    int fd;
};

namespace {

// The limit of a context, found from its sessions' callbacks.
int contextIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

} // namespace

std::string normalisedAddress(const std::string &address)
{
    return address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos ? address.substr(7) : address;
}

std::string peerAddress(int fd) { return normalisedAddress(socketPeer(fd)); }

ConnectionLimit::ConnectionLimit(int perAddress, std::chrono::seconds handshakeTime)
    : perAddress_(perAddress), handshakeTime_(handshakeTime)
{
    sessionIndex_ = SSL_get_ex_new_index(0, this, nullptr, nullptr, &ConnectionLimit::onFree);
    watcher_ = std::thread([this] { watch(); });
}

ConnectionLimit::~ConnectionLimit()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
}

void ConnectionLimit::install(SSL_CTX &ctx)
{
    SSL_CTX_set_ex_data(&ctx, contextIndex(), this);
    SSL_CTX_set_info_callback(&ctx, &ConnectionLimit::onInfo);
}

int ConnectionLimit::open(const std::string &address) const
{
    const std::lock_guard lock(mutex_);
    const auto found = open_.find(address);
    return found == open_.end() ? 0 : found->second;
}

void ConnectionLimit::onInfo(const SSL *ssl, int where, int)
{
    auto *limit = static_cast<ConnectionLimit *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), contextIndex()));
    if (!limit)
        return;
    // The session is the server's own; OpenSSL hands callbacks a const pointer only.
    SSL *session = const_cast<SSL *>(ssl);
    if (where & SSL_CB_HANDSHAKE_START)
        limit->begin(session);
    if (where & SSL_CB_HANDSHAKE_DONE)
        limit->handshakeDone(session);
}

// Called for every session freed, of any context: only those counted carry a Session.
void ConnectionLimit::onFree(void *, void *pointer, CRYPTO_EX_DATA *, int, long, void *)
{
    if (auto *session = static_cast<Session *>(pointer))
        session->limit->end(session);
}

// The first step of a handshake, before the client's first message is read.
void ConnectionLimit::begin(SSL *ssl)
{
    if (SSL_get_ex_data(ssl, sessionIndex_))
        return; // counted already (a later handshake on the same connection)
    const int fd = SSL_get_fd(ssl);
    auto *session = new Session{this, peerAddress(fd), fd};
    SSL_set_ex_data(ssl, sessionIndex_, session);
    const std::lock_guard lock(mutex_);
    const int open = ++open_[session->address];
    handshaking_[session] = std::chrono::steady_clock::now() + handshakeTime_;
    if (open > perAddress_) {
        if (open == perAddress_ + 1)
            std::cerr << session->address << ": more than " << perAddress_ << " connections, refused" << std::endl;
        shutDownSocket(fd, SocketSide::Both);
    }
}

void ConnectionLimit::handshakeDone(SSL *ssl)
{
    auto *session = static_cast<Session *>(SSL_get_ex_data(ssl, sessionIndex_));
    const std::lock_guard lock(mutex_);
    handshaking_.erase(session);
}

// The session is freed before its socket is closed: the watcher never shuts a number another connection reuses.
void ConnectionLimit::end(Session *session)
{
    {
        const std::lock_guard lock(mutex_);
        handshaking_.erase(session);
        if (--open_[session->address] <= 0)
            open_.erase(session->address);
    }
    delete session;
}

// Ends the handshakes that outlast their time: a connection that never speaks holds its thread no longer.
void ConnectionLimit::watch()
{
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(500), [this] { return stopping_; })) {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = handshaking_.begin(); it != handshaking_.end();) {
            if (it->second <= now) {
                shutDownSocket(it->first->fd, SocketSide::Both);
                it = handshaking_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

RequestRate::RequestRate(int perSecond, int burst) : perSecond_(perSecond), burst_(burst) {}

bool RequestRate::take(const std::string &address, int &retryAfter)
{
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard lock(mutex_);
    // Full buckets say nothing: forgotten when the table grows, so many addresses over a day cost no memory.
    if (buckets_.size() > 4096) {
        std::erase_if(buckets_, [&](const auto &entry) {
            const double seconds = std::chrono::duration<double>(now - entry.second.filled).count();
            return entry.second.tokens + seconds * perSecond_ >= burst_;
        });
    }
    auto [it, added] = buckets_.try_emplace(address, Bucket{burst_, now});
    Bucket &bucket = it->second;
    const double seconds = std::chrono::duration<double>(now - bucket.filled).count();
    bucket.tokens = std::min(burst_, bucket.tokens + seconds * perSecond_);
    bucket.filled = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return true;
    }
    retryAfter = std::max(1, int(std::ceil((1 - bucket.tokens) / perSecond_)));
    return false;
}

} // namespace larendo::gateway
