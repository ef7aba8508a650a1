/*
 * Speaks HTTP/1.1 over TLS to the class server's gateway, trusting its certificate only when the
 * certificate's SHA-256 digest equals the one in the server address. requestBytes builds a
 * keep-alive JSON POST, and ReplyReader gathers reply bytes into a status, headers and a body: by
 * Content-Length, by chunks, or up to the connection's end. GatewayClient blocks: exchange sends
 * over a connection idle under kReuseMs or a fresh one, retried repeats transient failures with
 * growing pauses, and post turns the reply into JSON through replyJson. GatewayPost does the same
 * for one request at a time, driven by socket signals and a single-shot timer, and ends with
 * answered or failed. Both send once more on a new connection when a reused one ends before the
 * reader has started.
 */
#include "gatewayclient.h"

#include "platform/error.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QSslCertificate>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace larendo::server {

namespace {

// A connection idle this long may be one the gateway is just closing (it
// closes them after 5 s): a new one is opened instead.
constexpr qint64 kReuseMs = 3000;
// Bytes allowed before the header's blank line; a longer unfinished header is taken as not HTTP.
constexpr qsizetype kMaxHeader = 64 * 1024;
// Upper bound of 256 MiB for Content-Length, for each chunk's size and for a chunked body as it
// grows.
constexpr qint64 kMaxBody = 256LL * 1024 * 1024;
// Name of a socket property that the sslErrors handler sets to true when the offered certificate's
// digest differs; connectFresh and the errorOccurred handler read it.
const char *const kWrongCertificate = "larendoWrongCertificate";

// Never returns; ReplyReader raises through it on every malformed reply, and both clients catch it
// as PlatformError.
[[noreturn]] void notHttp() { platform::raise(QStringLiteral("Сервер класса ответил не по протоколу HTTP")); }

// Rounds up to whole seconds: 1500 ms gives "2", 3000 ms gives "3", 1 ms gives "1".
QString seconds(milliseconds ms) { return QString::number((ms.count() + 999) / 1000); }

// Why a connection failed, in Russian where the reason is a usual one.
QString socketProblem(const QSslSocket &socket, const platform::ServerAddress &address)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("%1:%2 не принимает соединения (larendo-server не запущен?)")
            .arg(address.host)
            .arg(address.port);
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("компьютер %1 не найден в сети").arg(address.host);
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("соединение прервано");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("нет связи с %1: %2").arg(address.host, socket.errorString());
    default:
        return socket.errorString();
    }
}

// The gateway's own text, or what the body holds.
QString errorText(const GatewayReply &reply)
{
    // A body that is not a JSON object, or has no "error" string, yields empty here, and the first
    // 300 bytes of the body, trimmed, are used instead.
    const QString error = QJsonDocument::fromJson(reply.body).object().value(u"error").toString();
    return error.isEmpty() ? QString::fromUtf8(reply.body.left(300)).trimmed() : error;
}

// Reads the chunk-size line at the start of buffer: lineEnd is where its CRLF starts, size is the
// hex number before any ';'. For "1a;x=y\r\n…" lineEnd is 6 and size 26. Returns false while the
// line is incomplete; over 1024 bytes without CRLF raises.
bool readChunkSize(const QByteArray &buffer, qsizetype &lineEnd, qint64 &size)
{
    lineEnd = buffer.indexOf("\r\n");
    if (lineEnd < 0) {
        if (buffer.size() > 1024)
            notHttp();
        return false;
    }
    bool ok = false;
    size = buffer.left(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
    if (!ok || size < 0 || size > kMaxBody)
        notHttp();
    return true;
}

} // namespace

// ---- the exchange's bytes

QByteArray requestBytes(const platform::ServerAddress &address, const QString &op, const QByteArray &body)
{
    // Host carries the port as well; Content-Length is the body's byte count, so the gateway reads
    // exactly the JSON that follows, and keep-alive asks for the connection to stay open for
    // reuse.
    return "POST /v1/" + op.toUtf8() + " HTTP/1.1\r\nHost: " + address.host.toUtf8() + ':'
           + QByteArray::number(address.port) + "\r\nContent-Type: application/json\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: keep-alive\r\n\r\n" + body;
}

// Returns true once the whole reply is in, and after that keeps returning true without taking more
// bytes. The header is parsed once; the body is tried again on every call.
bool ReplyReader::take(const QByteArray &bytes)
{
    if (whole_)
        return true;
    buffer_ += bytes;
    if (!headerDone_ && !readHeader())
        return false;
    return readBody();
}

// For the connection's end: completes the reply only when the header is in and neither
// Content-Length nor chunking was given. A short counted or chunked body gives false.
bool ReplyReader::end()
{
    if (whole_)
        return true;
    if (!headerDone_ || length_ >= 0 || chunked_)
        return false;
    // Neither a length nor chunks: the body is what came before the end.
    reply_.body = buffer_;
    reply_.keepAlive = false;
    whole_ = true;
    return true;
}

bool ReplyReader::readHeader()
{
    // The header ends at the first blank line; until it arrives, nothing is parsed.
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer_.size() > kMaxHeader)
            notHttp();
        return false;
    }
    // Lines are split on LF and each part is trimmed later, which also drops the CR of CRLF.
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    // "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200", "OK", giving status 200.
    const QList<QByteArray> status = lines.first().trimmed().split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/1."))
        notHttp();
    bool ok = false;
    reply_.status = status[1].toInt(&ok);
    if (!ok)
        notHttp();
    // HTTP/1.0 defaults to closing and 1.1 to keeping the connection; a Connection header below
    // may change this.
    reply_.keepAlive = status[0] != "HTTP/1.0";
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-length") {
            length_ = value.toLongLong(&ok);
            if (!ok || length_ < 0 || length_ > kMaxBody)
                notHttp();
        } else if (name == "transfer-encoding") {
            chunked_ = value.toLower().contains("chunked");
        } else if (name == "connection") {
            const QByteArray v = value.toLower();
            // "close" wins when both words appear; with neither, the version's default stands.
            reply_.keepAlive = v.contains("close") ? false : v.contains("keep-alive") ? true : reply_.keepAlive;
        } else if (name == "retry-after") {
            // Only a whole number of seconds is taken; anything else becomes -1, which post
            // ignores because it acts only on values above 0.
            reply_.retryAfter = value.toLongLong(&ok);
            if (!ok)
                reply_.retryAfter = -1;
        }
    }
    // The header and its blank line are dropped so that buffer_ holds only body bytes.
    buffer_.remove(0, end + 4);
    headerDone_ = true;
    // No body follows these, whatever the headers say.
    if (reply_.status == 204 || reply_.status == 304 || (reply_.status >= 100 && reply_.status < 200))
        length_ = 0;
    return true;
}

bool ReplyReader::readBody()
{
    // Chunking is checked first, so it wins over any Content-Length.
    if (chunked_) {
        for (;;) {
            qsizetype lineEnd = 0;
            qint64 size = 0;
            // Each pass takes one whole chunk: the size line, the data and its CRLF. For
            // "5\r\nhello\r\n", lineEnd is 1 and 1+2+5+2 = 10 bytes are needed before anything is
            // removed.
            if (!readChunkSize(buffer_, lineEnd, size))
                return false;
            if (size == 0) {
                // The last chunk, then trailers up to an empty line.
                const qsizetype end = buffer_.indexOf("\r\n\r\n", lineEnd);
                if (end < 0 && buffer_.mid(lineEnd) != "\r\n\r\n")
                    return false;
                whole_ = true;
                return true;
            }
            if (buffer_.size() < lineEnd + 2 + size + 2)
                return false;
            reply_.body += buffer_.mid(lineEnd + 2, size);
            if (reply_.body.size() > kMaxBody)
                notHttp();
            buffer_.remove(0, lineEnd + 2 + size + 2);
        }
    }
    // With no length, the body runs to the connection's end and only end() can finish it.
    if (length_ < 0)
        return false; // to the end of the connection
    if (buffer_.size() < length_)
        return false;
    // Bytes past length_ stay in buffer_ and are not part of the reply.
    reply_.body = buffer_.left(length_);
    whole_ = true;
    return true;
}

// ---- the certificate

bool pinMatches(const QSslSocket &socket, const platform::ServerAddress &address)
{
    // Checked after the handshake: a missing certificate fails, and otherwise the digest must
    // equal the address's.
    const QSslCertificate peer = socket.peerCertificate();
    return !peer.isNull() && peer.digest(QCryptographicHash::Sha256) == address.sha256;
}

void trustPinnedCertificate(QSslSocket &socket, const platform::ServerAddress &address)
{
    socket.setProperty(kWrongCertificate, false);
    // Runs on TLS errors such as an unknown issuer: they are ignored only when the digest matches,
    // otherwise the property is set and the handshake fails. The socket is captured by reference,
    // and the socket itself is the handler's context.
    QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [&socket, address](const QList<QSslError> &errors) {
        QSslCertificate peer = socket.peerCertificate();
        // The peer certificate may still be null when the errors arrive, so the first error's
        // certificate is used instead.
        if (peer.isNull() && !errors.isEmpty())
            peer = errors.first().certificate();
        if (!peer.isNull() && peer.digest(QCryptographicHash::Sha256) == address.sha256)
            socket.ignoreSslErrors();
        else
            socket.setProperty(kWrongCertificate, true);
    });
}

QString wrongCertificateText(const platform::ServerAddress &address)
{
    return QStringLiteral("Сертификат компьютера %1:%2 не тот, что назван в адресе сервера класса (sha256=%3): "
                          "возможно, это не сервер класса. Соединение прервано, ничего не отправлено. "
                          "Проверьте настройку server= или обратитесь к администратору.")
        .arg(address.host)
        .arg(address.port)
        .arg(QString::fromLatin1(address.sha256.toHex()));
}

// ---- what a status means

// 429: this computer asked too fast for the gateway's limits per address; every
// op is safe to repeat, so it waits as told and asks again rather than fail.
bool isTransient(int status) { return status == 503 || status == 504 || status == 429; }

// A 200 must hold parseable JSON. A 422 with text raises that text unchanged, and any other status
// raises with the op, the code and any text. Nothing but a 200 returns.
QJsonDocument replyJson(const QString &op, const GatewayReply &reply)
{
    if (reply.status == 200) {
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(reply.body, &error);
        if (error.error != QJsonParseError::NoError)
            platform::raise(QStringLiteral("Сервер класса ответил непонятно на запрос %1").arg(op));
        return json;
    }
    const QString text = errorText(reply);
    if (reply.status == 422 && !text.isEmpty())
        platform::raise(text); // the SQL's own refusal, meant for the user as it is
    platform::raise(QStringLiteral("Сервер класса отказал в запросе %1 (код %2)%3")
                        .arg(op)
                        .arg(reply.status)
                        .arg(text.isEmpty() ? QString() : QStringLiteral(": ") + text));
}

// ---- the blocking client

GatewayClient::GatewayClient(const QString &server, GatewayLimits limits) : limits_(limits)
{
    // A server string that cannot be read raises here, at construction.
    const platform::ServerAddressRead read = platform::readServerAddress(server);
    if (!read.error.isEmpty())
        platform::raise(read.error);
    address_ = read.address;
}

GatewayClient::~GatewayClient() = default;

// abort drops the connection without flushing; the invalid idle_ makes the next exchange open a
// new one.
void GatewayClient::close()
{
    if (socket_)
        socket_->abort();
    socket_.reset();
    idle_.invalidate();
}

// Connecting and the handshake share one limits_.connect budget. The handshake wait is at least 1
// ms because remainingTime gives 0 once the deadline is spent.
bool GatewayClient::connectFresh(Failure &failure)
{
    close();
    socket_ = std::make_unique<QSslSocket>();
    trustPinnedCertificate(*socket_, address_);
    const QDeadlineTimer deadline(limits_.connect);
    socket_->connectToHostEncrypted(address_.host, address_.port);
    const bool encrypted = socket_->waitForConnected(int(deadline.remainingTime()))
                           && socket_->waitForEncrypted(int(std::max<qint64>(1, deadline.remainingTime())));
    // Checked before the generic failure, since a refused pin also leaves the handshake undone and
    // would otherwise read as an ordinary socket problem.
    if (socket_->property(kWrongCertificate).toBool() || (encrypted && !pinMatches(*socket_, address_))) {
        failure = {wrongCertificateText(address_), false};
        close();
        return false;
    }
    if (!encrypted) {
        // A timeout, either from the socket's own error or from a spent deadline, is reported with
        // the connect limit in seconds.
        failure.reason = socket_->error() == QAbstractSocket::SocketTimeoutError || deadline.hasExpired()
                             ? QStringLiteral("нет ответа от %1:%2 за %3 с")
                                   .arg(address_.host)
                                   .arg(address_.port)
                                   .arg(seconds(limits_.connect))
                             : socketProblem(*socket_, address_);
        close();
        return false;
    }
    return true;
}

// Sends one request and reads one reply. It returns the reply, or nullopt with failure.reason set;
// success is judged by that reason staying empty.
std::optional<GatewayReply> GatewayClient::exchange(const QByteArray &request, Failure &failure)
{
    for (;;) {
        const bool reused = socket_ && socket_->state() == QAbstractSocket::ConnectedState && socket_->isEncrypted()
                            && idle_.isValid() && idle_.elapsed() < kReuseMs;
        if (!reused && !connectFresh(failure))
            return std::nullopt;
        const QDeadlineTimer deadline(limits_.request);
        const auto left = [&] { return int(std::max<qint64>(1, deadline.remainingTime())); };
        socket_->write(request);
        // Waits until both Qt's plain and encrypted write buffers are empty, the deadline passes,
        // or the connection drops.
        while ((socket_->bytesToWrite() > 0 || socket_->encryptedBytesToWrite() > 0) && !deadline.hasExpired()
               && socket_->state() == QAbstractSocket::ConnectedState)
            socket_->waitForBytesWritten(left());
        ReplyReader reader;
        try {
            for (;;) {
                // Bytes already buffered are fed first, and it waits only when none are left, so
                // data that arrived while writing is not missed.
                if (socket_->bytesAvailable() > 0) {
                    if (reader.take(socket_->readAll()))
                        break;
                    continue;
                }
                if (socket_->state() != QAbstractSocket::ConnectedState) {
                    // A reply without a length completes at the connection's end.
                    if (reader.end())
                        break;
                    failure.reason = QStringLiteral("соединение прервано");
                    break;
                }
                if (deadline.hasExpired()) {
                    failure.reason = QStringLiteral("нет ответа за %1 с").arg(seconds(limits_.request));
                    break;
                }
                socket_->waitForReadyRead(left());
            }
        } catch (const platform::PlatformError &e) {
            failure = {e.message(), false};
            close();
            return std::nullopt;
        }
        if (failure.reason.isEmpty()) {
            const GatewayReply reply = reader.reply();
            // Starting idle_ lets the next exchange reuse this connection within kReuseMs.
            if (reply.keepAlive)
                idle_.start();
            else
                close();
            return reply;
        }
        close();
        // A kept connection the gateway closed while it stood idle: once more on a new one, at once.
        if (!reused || reader.started())
            return std::nullopt;
        // Cleared because the next pass judges success by an empty reason.
        failure = {};
    }
}

// Calls attempt until it yields a value. A failure that is not transient raises at once. Otherwise
// it sleeps for the pause (250, 500, 1000, 2000, then 4000 ms), or for failure.wait if that is
// longer. It gives up when elapsed time plus the pause passes the budget: with 3000 ms, after the
// failure at about 1750 ms, 1750+2000 > 3000 raises.
template <typename Try>
auto GatewayClient::retried(milliseconds retrying, Try attempt) -> decltype(attempt(std::declval<Failure &>()))
{
    QElapsedTimer since;
    since.start();
    milliseconds pause(250);
    for (;;) {
        Failure failure;
        if (auto result = attempt(failure))
            return result;
        if (!failure.transient)
            platform::raise(failure.reason);
        if (since.elapsed() + pause.count() > retrying.count())
            platform::raise(QStringLiteral("Сервер класса недоступен: %1").arg(failure.reason));
        ++retries_;
        const milliseconds wait = std::max(pause, failure.wait);
        QThread::msleep(static_cast<unsigned long>(wait.count()));
        pause = std::min(pause * 2, milliseconds(4000));
    }
}

// Once the connection is open, idle_ starts, so a post within kReuseMs reuses it.
void GatewayClient::open(milliseconds retrying)
{
    retried(retrying, [this](Failure &failure) -> std::optional<bool> {
        const bool open = socket_ && socket_->state() == QAbstractSocket::ConnectedState && socket_->isEncrypted();
        if (open || connectFresh(failure)) {
            idle_.start();
            return true;
        }
        return std::nullopt;
    });
}

QJsonDocument GatewayClient::post(const QString &op, const QJsonObject &fields)
{
    // Built once and resent unchanged on every retry.
    const QByteArray request = requestBytes(address_, op, QJsonDocument(fields).toJson(QJsonDocument::Compact));
    return *retried(limits_.retrying, [&](Failure &failure) -> std::optional<QJsonDocument> {
        const std::optional<GatewayReply> reply = exchange(request, failure);
        if (!reply)
            return std::nullopt;
        // 503, 504 and 429 come back as failures for retried, carrying the gateway's text or the
        // code. Retry-After becomes the least wait, capped at 10 s: 30 gives 10 s.
        if (isTransient(reply->status)) {
            failure.reason = errorText(*reply);
            if (failure.reason.isEmpty())
                failure.reason = QStringLiteral("код %1").arg(reply->status);
            if (reply->retryAfter > 0)
                failure.wait = std::chrono::seconds(std::min<qint64>(reply->retryAfter, 10));
            return std::nullopt;
        }
        // Other statuses go to replyJson; what it raises passes out of retried and ends the post.
        return replyJson(op, *reply);
    });
}

// ---- the same driven by signals

GatewayPost::GatewayPost(platform::ServerAddress address, QObject *parent)
    : QObject(parent), address_(std::move(address))
{
    // The single-shot timer covers the whole request, connecting included; when it fires, the
    // request fails.
    limit_ = new QTimer(this);
    limit_->setSingleShot(true);
    connect(limit_, &QTimer::timeout, this, [this] { fail(QStringLiteral("нет ответа от сервера класса")); });
}

GatewayPost::~GatewayPost() { abort(); }

// Cancels without emitting anything: stops the timer, forgets the request and drops the socket.
void GatewayPost::abort()
{
    limit_->stop();
    pending_.clear();
    dropSocket();
}

// The socket is released first, so socket_ is empty while it closes. Disconnecting it from this
// object keeps abort's signals from reaching the handlers, and deleteLater is used because this
// may run inside one of its signals.
void GatewayPost::dropSocket()
{
    idle_.invalidate();
    if (QSslSocket *socket = socket_.release()) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater(); // its own signal may be running
    }
}

// Returns false and emits nothing while busy. The timer starts before any connecting, so the limit
// also covers the handshake.
bool GatewayPost::post(const QString &op, const QJsonObject &fields, milliseconds limit)
{
    if (busy())
        return false;
    pending_ = requestBytes(address_, op, QJsonDocument(fields).toJson(QJsonDocument::Compact));
    limit_->start(limit);
    // Same reuse rule as the blocking client.
    reused_ = socket_ && socket_->state() == QAbstractSocket::ConnectedState && socket_->isEncrypted()
              && idle_.isValid() && idle_.elapsed() < kReuseMs;
    if (reused_)
        send();
    else
        openAndSend();
    return true;
}

// The request is sent only after the handshake, and only if the pin matches.
void GatewayPost::openAndSend()
{
    dropSocket();
    socket_ = std::make_unique<QSslSocket>();
    QSslSocket *socket = socket_.get();
    trustPinnedCertificate(*socket, address_);
    connect(socket, &QSslSocket::encrypted, this, [this, socket] {
        if (!pinMatches(*socket, address_))
            fail(wrongCertificateText(address_), true);
        else
            send();
    });
    connect(socket, &QSslSocket::readyRead, this, &GatewayPost::read);
    // An end after the request was written may complete a reply without a length; an end before
    // that is a failure.
    connect(socket, &QSslSocket::disconnected, this, [this] {
        if (written_)
            read();
        else
            fail(QStringLiteral("соединение прервано"));
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
        if (socket->property(kWrongCertificate).toBool())
            fail(wrongCertificateText(address_), true);
        else if (error == QAbstractSocket::RemoteHostClosedError && written_)
            read(); // what came before the end, or a connection to open anew
        else
            fail(socketProblem(*socket, address_));
    });
    socket->connectToHostEncrypted(address_.host, address_.port);
}

void GatewayPost::send()
{
    // A fresh reader for each send, so a request sent again on a new connection is parsed from
    // scratch.
    reader_ = {};
    written_ = true;
    socket_->write(pending_);
}

void GatewayPost::read()
{
    // Ignores signals that come when nothing is pending, nothing is written yet, or the socket is
    // gone.
    if (!busy() || !socket_ || !written_)
        return;
    bool whole = false;
    try {
        whole = reader_.take(socket_->readAll());
        // Once the connection has ended, end() may still complete a reply without a length.
        if (!whole && socket_->state() != QAbstractSocket::ConnectedState)
            whole = reader_.end();
    } catch (const platform::PlatformError &e) {
        fail(e.message());
        return;
    }
    if (!whole) {
        if (socket_->state() == QAbstractSocket::ConnectedState)
            return;
        // Same single resend as in exchange; clearing reused_ means it happens at most once per
        // post.
        if (reused_ && !reader_.started()) {
            // A kept connection the gateway closed while it stood idle: the request again on a new one.
            reused_ = false;
            written_ = false;
            openAndSend();
            return;
        }
        fail(QStringLiteral("соединение прервано"));
        return;
    }
    // The timer, the request and written_ are reset before answered is emitted, and the socket is
    // kept for reuse or dropped by the reply's keepAlive.
    limit_->stop();
    const GatewayReply reply = reader_.reply();
    pending_.clear();
    written_ = false;
    if (reply.keepAlive)
        idle_.start();
    else
        dropSocket();
    Q_EMIT answered(reply);
}

// abort runs first, so the object is idle when failed is emitted; wrongCertificate is true only
// for a refused pin.
void GatewayPost::fail(const QString &reason, bool wrongCertificate)
{
    abort();
    Q_EMIT failed(reason, wrongCertificate);
}

} // namespace larendo::server
