#pragma once
// The class gateway (larendo-server) over HTTPS: each operation is one
// POST /v1/<op> with a JSON object, answered with the SQL function's JSON.
// The gateway's certificate is its own, self-signed: it is trusted only when
// its SHA-256 is the one the server setting names, checked on every new
// connection before a byte of a request leaves this computer.
//
// GatewayClient blocks the calling thread (the event loop is never entered
// again under a view's handler); GatewayPost is the same exchange driven by
// Qt's signals, for what must not hold the windows up: the teacher's live
// view and the student's heartbeat.
#include "platform/coursefolder.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

class QSslSocket;
class QTimer;

namespace larendo::server {

using std::chrono::milliseconds;

struct GatewayLimits {
    milliseconds connect{5000};  // to open a connection, the handshake included
    milliseconds request{20000}; // from sending a request to its whole reply (the gateway's own limit is 10 s)
    // How long a gateway that cannot be reached (or says its database cannot)
    // is tried again, with growing pauses, before the user is told.
    milliseconds retrying{60000};
};

// What a reply's status means to the caller.
struct GatewayReply {
    int status = 0;
    QByteArray body;
    bool keepAlive = true;
    qint64 retryAfter = -1; // seconds, when the gateway said
};

// Reads one HTTP/1.1 reply from the bytes as they arrive.
class ReplyReader {
public:
    // Takes what arrived; true once the reply is whole. Raises on bytes that are no HTTP reply.
    bool take(const QByteArray &bytes);
    // The connection ended: a reply without a length ends with it. True when the reply is whole.
    bool end();
    bool started() const { return !buffer_.isEmpty() || headerDone_; }
    const GatewayReply &reply() const { return reply_; }

private:
    bool readHeader();
    bool readBody();

    QByteArray buffer_;
    GatewayReply reply_;
    bool headerDone_ = false;
    bool whole_ = false;
    qint64 length_ = -1; // -1: to the end of the connection
    bool chunked_ = false;
};

// The bytes of POST /v1/<op> with the JSON body.
QByteArray requestBytes(const platform::ServerAddress &address, const QString &op, const QByteArray &body);

// Whether the certificate is the one the setting names.
bool pinMatches(const QSslSocket &socket, const platform::ServerAddress &address);

// Accepts the certificate's errors (self-signed, another host name) only when
// it is the pinned one; any other certificate fails the handshake.
void trustPinnedCertificate(QSslSocket &socket, const platform::ServerAddress &address);

// The text a refused certificate is told with.
QString wrongCertificateText(const platform::ServerAddress &address);

// Whether a reply's status says the gateway or its database is away for now: tried again.
bool isTransient(int status);

// The JSON of a reply of status 200; otherwise raises the PlatformError its status means.
QJsonDocument replyJson(const QString &op, const GatewayReply &reply);

class GatewayClient {
public:
    // server: the setting's value; raises when it names no gateway.
    explicit GatewayClient(const QString &server, GatewayLimits limits = {});
    ~GatewayClient();
    GatewayClient(const GatewayClient &) = delete;
    GatewayClient &operator=(const GatewayClient &) = delete;

    // The answer to op with fields: an object, or an array. Raises PlatformError in Russian.
    QJsonDocument post(const QString &op, const QJsonObject &fields);
    // Makes sure a connection is open, the certificate checked; tried again as
    // a post is, for at most retrying.
    void open(milliseconds retrying);

    const platform::ServerAddress &address() const { return address_; }
    const GatewayLimits &limits() const { return limits_; }
    // How many times a gateway away was tried again (any thread may look).
    int retries() const { return retries_; }

private:
    struct Failure {
        QString reason;
        bool transient = true;
        std::chrono::milliseconds wait{0}; // the least pause before the next try (a gateway's Retry-After)
    };
    // One try: the reply, or why none came.
    std::optional<GatewayReply> exchange(const QByteArray &request, Failure &failure);
    bool connectFresh(Failure &failure);
    void close();
    template <typename Try>
    auto retried(milliseconds retrying, Try attempt) -> decltype(attempt(std::declval<Failure &>()));

    platform::ServerAddress address_;
    GatewayLimits limits_;
    std::unique_ptr<QSslSocket> socket_;
    QElapsedTimer idle_; // since the connection's last reply
    std::atomic<int> retries_{0};
};

// One request at a time on a connection of its own, driven by the event loop.
class GatewayPost : public QObject {
    Q_OBJECT
public:
    explicit GatewayPost(platform::ServerAddress address, QObject *parent = nullptr);
    ~GatewayPost() override;

    // Sends; false while an earlier request is still out.
    bool post(const QString &op, const QJsonObject &fields, milliseconds limit);
    bool busy() const { return !pending_.isEmpty(); }
    // Drops the request out and the connection.
    void abort();

Q_SIGNALS:
    void answered(const GatewayReply &reply);
    // No reply: the connection failed or ended, or the time ran out. wrongCertificate: not to be tried again.
    void failed(const QString &reason, bool wrongCertificate);

private:
    void openAndSend();
    void dropSocket();
    void send();
    void read();
    void fail(const QString &reason, bool wrongCertificate = false);

    platform::ServerAddress address_;
    std::unique_ptr<QSslSocket> socket_;
    QTimer *limit_ = nullptr;
    QByteArray pending_; // the request out, until its reply came
    bool written_ = false;
    bool reused_ = false; // sent on a connection an earlier reply left open
    ReplyReader reader_;
    QElapsedTimer idle_;
};

} // namespace larendo::server
