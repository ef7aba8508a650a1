#include "gateway.h"

#include "addresslimits.h"
#include "call.h"
#include "ops.h"
#include "pool.h"
#include "relay.h"
#include "request.h"
#include "sweep.h"
#include "system.h"
#include "taskqueue.h"
#include "tls.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <iostream>

namespace larendo::gateway {

namespace {

// The HTTPS server, with the backlog of its listening socket widened: the
// library's own is a handful, and a class starting at once connects together.
class Listener : public httplib::SSLServer {
public:
    using SSLServer::SSLServer;
    void widenBacklog() { gateway::widenBacklog(svr_sock_, 1024); }
};

constexpr const char *kJson = "application/json; charset=utf-8";

void send(httplib::Response &res, const Answer &answer)
{
    res.status = answer.status;
    res.set_content(answer.body, kJson);
    if (answer.retryAfter > 0)
        res.set_header("Retry-After", std::to_string(answer.retryAfter));
}

// A refusal sent before the body was read: the connection cannot carry another request.
void refuseAndClose(httplib::Response &res, const Answer &answer)
{
    send(res, answer);
    res.set_header("Connection", "close");
}

// Ends a connection whose refusal was sent with its body unread: what follows
// on it is not a request. Closed at once, with data still coming, it would be
// reset, and a client still sending its body would lose the refusal it had
// not read yet; so the end is said first, and what still comes is dropped
// unread for a little while (never decrypted, never kept).
void endAfterRefusal(int fd)
{
    shutDownSocket(fd, SocketSide::Sending);
    dropIncoming(fd, 8 * 1024 * 1024, std::chrono::steady_clock::now() + std::chrono::seconds(2));
    shutDownSocket(fd, SocketSide::Receiving);
}

// The client's address as the SQL functions are told it: an IPv4 address as such, even on an IPv6 socket.
std::string clientAddress(const httplib::Request &req) { return normalisedAddress(req.remote_addr); }

// The op's name in /v1/<op>; "" for any other path.
std::string opName(const std::string &path)
{
    const std::string prefix = "/v1/";
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
}

const Op *knownOp(const std::string &name)
{
    if (name == classWaitOp().name)
        return &classWaitOp();
    return findOp(name);
}

std::string urlHost(const std::string &host) { return host.find(':') != std::string::npos ? "[" + host + "]" : host; }

} // namespace

struct Gateway::Parts {
    explicit Parts(const Options &o)
        : options(o), pool(o.database, o.pool, o.statementTimeout), relay(o.database),
          sweeper(pool, o.sweepEvery, o.poolWait), connections(o.connectionsPerAddress, o.handshakeTimeout),
          rate(o.requestsPerSecond, o.requestBurst), server([this](SSL_CTX &ctx) {
              if (!loadCredentials(ctx, options.certificate, options.key, tlsError))
                  return false;
              connections.install(ctx);
              return true;
          })
    {
        limits.poolWait = o.poolWait;
    }

    bool withinRate(const httplib::Request &req, httplib::Response &res);
    httplib::Server::HandlerResponse checkDoor(const httplib::Request &req, httplib::Response &res);
    void handle(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader);
    Answer classWait(const std::string &client, const std::vector<std::string> &fields);
    void route();

    Options options;
    ConnectionPool pool;
    CallLimits limits;
    ClassRelay relay;
    Sweeper sweeper;
    ConnectionLimit connections; // outlives the server's sessions, which it counts
    RequestRate rate;
    std::string tlsError;
    Listener server;
    int port = 0;
    std::string fingerprint;
};

// Takes the request from its address's rate; the 429 refusal when there is none left.
bool Gateway::Parts::withinRate(const httplib::Request &req, httplib::Response &res)
{
    int retryAfter = 0;
    if (rate.take(clientAddress(req), retryAfter))
        return true;
    Answer answer = errorAnswer(429, texts::tooManyRequests);
    answer.retryAfter = retryAfter;
    refuseAndClose(res, answer);
    return false;
}

// What is decided from the request line and the headers, before any of the body is read.
httplib::Server::HandlerResponse Gateway::Parts::checkDoor(const httplib::Request &req, httplib::Response &res)
{
    // A request that asked to go on (Expect: 100-continue) was counted when it asked.
    if (!req.has_header("Expect") && !withinRate(req, res))
        return httplib::Server::HandlerResponse::Handled;
    const Op *op = knownOp(opName(req.path));
    if (!op) {
        refuseAndClose(res, errorAnswer(404, texts::notFound));
        return httplib::Server::HandlerResponse::Handled;
    }
    if (req.method != "POST") {
        refuseAndClose(res, errorAnswer(405, texts::onlyPost));
        res.set_header("Allow", "POST");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (req.has_header("Content-Length")) {
        const std::string text = req.get_header_value("Content-Length");
        size_t length = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (error != std::errc() || end != text.data() + text.size() || length > op->bodyCap) {
            refuseAndClose(res, errorAnswer(413, texts::tooLarge));
            return httplib::Server::HandlerResponse::Handled;
        }
    }
    if (!isJsonContentType(req.get_header_value("Content-Type"))) {
        refuseAndClose(res, errorAnswer(400, texts::notJson));
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

void Gateway::Parts::handle(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader)
{
    const Op *op = knownOp(opName(req.path));
    if (!op) // the door let through only known ones
        return send(res, errorAnswer(404, texts::notFound));
    // A body without a length (chunked) is counted as it comes.
    std::string body;
    bool tooLarge = false;
    reader([&](const char *data, size_t length) {
        if (body.size() + length > op->bodyCap) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (tooLarge)
        return refuseAndClose(res, errorAnswer(413, texts::tooLarge));
    auto parameters = checkedParameters(*op, body);
    if (auto *refusal = std::get_if<Answer>(&parameters))
        return send(res, *refusal);
    auto &values = std::get<std::vector<std::string>>(parameters);
    if (op == &classWaitOp())
        return send(res, classWait(clientAddress(req), values));
    values.insert(values.begin(), clientAddress(req));
    send(res, runCall(pool, limits, callSql(*op), values));
}

// The teacher's long poll: the password checked as an admin call checks it,
// then {"seq": n} once the relay's count n passes the one the view last saw.
Answer Gateway::Parts::classWait(const std::string &client, const std::vector<std::string> &fields)
{
    static const std::string kCheck =
        "SELECT larendo.admin_check($2::text)::text FROM set_config('larendo.client', $1, true)";
    Answer checked = runCall(pool, limits, kCheck, {client, fields[0]});
    if (checked.status != 200)
        return checked;
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(checked.body)).object();
    if (reply.value(u"status").toString() != u"ok")
        return checked; // the refusal as the admin calls give it: wrong_password, wait
    const std::int64_t after = std::stoll(fields[1]);
    const std::int64_t seq = relay.waitPast(after, options.classWaitLimit);
    return {
        200,
        QJsonDocument(QJsonObject{{QStringLiteral("seq"), qint64(seq)}}).toJson(QJsonDocument::Compact).toStdString()};
}

void Gateway::Parts::route()
{
    server.new_task_queue = [] { return new GrowingTaskQueue(8, 2000, std::chrono::seconds(60)); };
    server.set_read_timeout(options.readTimeout);
    server.set_write_timeout(options.readTimeout);
    server.set_keep_alive_timeout(options.keepAlive.count());
    server.set_keep_alive_max_count(1000);
    server.set_payload_max_length(largestBodyCap());
    server.set_tcp_nodelay(true);
    server.set_pre_routing_handler(
        [this](const httplib::Request &req, httplib::Response &res) { return checkDoor(req, res); });
    server.Post(R"(/v1/[a-z_]+)", [this](const httplib::Request &req, httplib::Response &res,
                                         const httplib::ContentReader &reader) { handle(req, res, reader); });
    // The library's own refusals (a request line it cannot read, a body over the largest cap) in the same shape.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            send(res, errorAnswer(res.status, res.status == 413   ? texts::tooLarge
                                              : res.status == 404 ? texts::notFound
                                                                  : texts::notUnderstood));
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &error) {
            std::cerr << req.path << ": " << error.what() << std::endl;
        } catch (...) {
            std::cerr << req.path << ": unknown exception" << std::endl;
        }
        send(res, errorAnswer(500, texts::internal));
    });
    // A refusal whose body was left unread ends the connection: what follows on it is not a request.
    server.set_expect_100_continue_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (!withinRate(req, res))
            return res.status;
        return checkDoor(req, res) == httplib::Server::HandlerResponse::Handled ? res.status : 100;
    });
    server.set_logger([](const httplib::Request &req, const httplib::Response &res) {
        if (res.status >= 400 && res.get_header_value("Connection") == "close" && req.ssl)
            endAfterRefusal(SSL_get_fd(req.ssl));
        if (res.status >= 500)
            std::cerr << req.remote_addr << " " << req.path << ": " << res.status << std::endl;
    });
}

Gateway::Gateway(const Options &options) : parts_(std::make_unique<Parts>(options)) { parts_->route(); }

Gateway::~Gateway() = default;

bool Gateway::bind(std::string &reason)
{
    Parts &p = *parts_;
    if (!p.server.is_valid()) {
        reason = p.tlsError.empty() ? "не удалось настроить TLS: " + opensslErrors() : p.tlsError;
        return false;
    }
    p.fingerprint = fingerprint(SSL_CTX_get0_certificate(p.server.ssl_context()));
    if (p.options.listenPort == 0) {
        p.port = p.server.bind_to_any_port(p.options.listenHost);
    } else {
        p.port = p.server.bind_to_port(p.options.listenHost, p.options.listenPort) ? p.options.listenPort : -1;
    }
    if (p.port <= 0) {
        reason = "не удалось занять адрес " + p.options.listenHost + ":" + std::to_string(p.options.listenPort);
        return false;
    }
    p.server.widenBacklog();
    return true;
}

std::string Gateway::settingLine() const
{
    const Parts &p = *parts_;
    std::string host = p.options.publicName;
    if (host.empty())
        host = p.options.listenHost == "0.0.0.0" || p.options.listenHost == "::" ? machineName() : p.options.listenHost;
    return "server=https://" + urlHost(host) + ":" + std::to_string(p.port) + "/#sha256=" + p.fingerprint;
}

bool Gateway::serve()
{
    Parts &p = *parts_;
    p.relay.start();
    p.sweeper.start();
    const bool served = p.server.listen_after_bind();
    p.sweeper.stop();
    p.relay.stop();
    return served;
}

// The long polls waiting on the relay are let go, so that the server's threads end.
void Gateway::stop()
{
    parts_->server.stop();
    parts_->relay.stop();
}

} // namespace larendo::gateway
