// The real larendo-server over HTTPS, against a database of its own on the
// suite's cluster: what the class computers see of it.
#include "server/connection.h"
#include "server/folderimport.h"

#include "support/classdatabase.h"
#include "support/tempdir.h"

#include <httplib.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <memory>
#include <thread>

using namespace larendo;

namespace {

const QString kAdminPassword = QStringLiteral("12345");

QString sha256Hex(const QByteArray &bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

// The DER bytes of the first certificate of a PEM file.
QByteArray certificateDer(const QString &pemFile)
{
    QFile file(pemFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pem = file.readAll();
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509 *cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!cert)
        return {};
    unsigned char *der = nullptr;
    const int length = i2d_X509(cert, &der);
    QByteArray bytes(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    X509_free(cert);
    return bytes;
}

// A TCP connection from a source address of the loopback network (127.x.y.z,
// each an address of its own to the gateway), TLS on it when asked: what a
// class computer, or a client that connects and says nothing, does.
class RawClient {
public:
    RawClient(int port, const char *source)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(uint16_t(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        connected_ = ::bind(fd_, reinterpret_cast<sockaddr *>(&from), sizeof from) == 0
                     && ::connect(fd_, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
        timeval limit{10, 0}; // no read of a test waits forever
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    ~RawClient()
    {
        if (ssl_)
            SSL_free(ssl_);
        if (ctx_)
            SSL_CTX_free(ctx_);
        ::close(fd_);
    }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool connected() const { return connected_; }

    // The handshake, no certificate checked (the test compares the pin itself).
    bool handshake()
    {
        ctx_ = SSL_CTX_new(TLS_client_method());
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        return SSL_connect(ssl_) == 1;
    }

    QString peerFingerprint() const
    {
        X509 *cert = SSL_get1_peer_certificate(ssl_);
        unsigned char *der = nullptr;
        const int length = i2d_X509(cert, &der);
        const QString hex = sha256Hex(QByteArray(reinterpret_cast<const char *>(der), length));
        OPENSSL_free(der);
        X509_free(cert);
        return hex;
    }

    bool write(const QByteArray &bytes) { return SSL_write(ssl_, bytes.constData(), int(bytes.size())) > 0; }

    // What the server has sent at the first read.
    QByteArray readSome()
    {
        char buffer[4096];
        const int n = SSL_read(ssl_, buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }

    // What the server sends until it closes the connection (or 10 s pass).
    QByteArray readToEnd()
    {
        QByteArray all;
        char buffer[4096];
        int n = 0;
        while ((n = SSL_read(ssl_, buffer, sizeof buffer)) > 0)
            all.append(buffer, n);
        return all;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    SSL_CTX *ctx_ = nullptr;
    SSL *ssl_ = nullptr;
};

QByteArray postHead(const char *op, qint64 length, bool expectContinue = false)
{
    return QStringLiteral("POST /v1/%1 HTTP/1.1\r\nHost: gateway\r\nConnection: close\r\n"
                          "Content-Type: application/json\r\nContent-Length: %2\r\n%3\r\n")
        .arg(QLatin1String(op))
        .arg(length)
        .arg(expectContinue ? QStringLiteral("Expect: 100-continue\r\n") : QString())
        .toLatin1();
}

int statusOf(const QByteArray &response)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^HTTP/1\\.1 (\\d{3}) ")).match(QString::fromLatin1(response));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

struct Reply {
    int status = 0; // 0: no answer (the connection failed)
    QJsonObject json;
    QByteArray body;
    std::string retryAfter;
};

} // namespace

class GatewayTest : public InTempDir {
protected:
    // A client that writes to a connection the gateway closed gets an error, not the end of the tests.
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    void SetUp() override
    {
        InTempDir::SetUp();
        ASSERT_FALSE(qEnvironmentVariable("LARENDO_PG").isEmpty()) << "LARENDO_PG names the test cluster's folder";
        server::FolderContent content;
        content.adminLogin = QStringLiteral("admin");
        content.adminPassword = kAdminPassword;
        content.users.append({QStringLiteral("Иванов"), QStringLiteral("пароль"), {}, {}});
        database_ = std::make_unique<ClassDatabase>(QStringLiteral("gateway tests"), content);
        certificates_ = gatewayCertificates();
    }

    void TearDown() override
    {
        stopGateway();
        database_.reset();
        InTempDir::TearDown();
    }

    QString certificateFile() const { return certificates_ + QStringLiteral("/larendo-server.crt"); }
    QString keyFile() const { return certificates_ + QStringLiteral("/larendo-server.key"); }

    // Starts the gateway on a free port of 127.0.0.1 and reads its first line.
    void startGateway(const QStringList &extra = {}, const QString &conninfo = {})
    {
        gateway_ = std::make_unique<QProcess>();
        gateway_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Ended with the tests, even when they end abruptly: ctest waits for whatever holds their output.
        gateway_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        gateway_->start(QStringLiteral(LARENDO_SERVER_PROGRAM),
                        QStringList{QStringLiteral("--database"),
                                    conninfo.isEmpty() ? database_->classInfo() : conninfo, QStringLiteral("--listen"),
                                    QStringLiteral("127.0.0.1:0"), QStringLiteral("--certificate"), certificateFile(),
                                    QStringLiteral("--key"), keyFile()}
                            + extra);
        ASSERT_TRUE(gateway_->waitForStarted(10000));
        while (!gateway_->canReadLine())
            ASSERT_TRUE(gateway_->waitForReadyRead(10000)) << "the gateway printed no setting line";
        settingLine_ = QString::fromUtf8(gateway_->readLine()).trimmed();
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^server=https://127\\.0\\.0\\.1:(\\d+)/#sha256=([0-9a-f]{64})$"))
                .match(settingLine_);
        ASSERT_TRUE(m.hasMatch()) << settingLine_.toStdString();
        port_ = m.captured(1).toInt();
        pin_ = m.captured(2);
    }

    void stopGateway()
    {
        if (gateway_ && gateway_->state() != QProcess::NotRunning) {
            gateway_->terminate();
            gateway_->waitForFinished(10000);
        }
    }

    Reply post(const std::string &op, const QByteArray &body)
    {
        httplib::SSLClient client("127.0.0.1", port_);
        client.enable_server_certificate_verification(false);
        client.set_read_timeout(std::chrono::seconds(30)); // longer than a long poll
        const auto result = client.Post(("/v1/" + op).c_str(), body.toStdString(), "application/json");
        Reply reply;
        if (!result)
            return reply;
        reply.status = result->status;
        reply.body = QByteArray::fromStdString(result->body);
        reply.json = QJsonDocument::fromJson(reply.body).object();
        reply.retryAfter = result->get_header_value("Retry-After");
        return reply;
    }
    Reply post(const std::string &op, const QJsonObject &fields)
    {
        return post(op, QJsonDocument(fields).toJson(QJsonDocument::Compact));
    }

    void asOwner(const char *sql)
    {
        server::Connection owner(database_->ownerInfo());
        owner.query(sql);
    }

    // The schema's administrator check, where the schema has none yet: the
    // admin calls' own refusal, granted to the class's role alone.
    void ensureAdminCheck()
    {
        asOwner(R"(DO $$ BEGIN
            IF to_regprocedure('larendo.admin_check(text)') IS NULL THEN
                CREATE FUNCTION larendo.admin_check(p_admin text) RETURNS jsonb
                LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, larendo AS
                'SELECT coalesce(larendo.admin_refusal(p_admin), jsonb_build_object(''status'', ''ok''))';
                REVOKE ALL ON FUNCTION larendo.admin_check(text) FROM PUBLIC;
                GRANT EXECUTE ON FUNCTION larendo.admin_check(text) TO larendo_class;
            END IF;
        END $$)");
    }

    // The long poll's answer, with NOTIFY larendo_class sent as the owner until it comes
    // (the gateway's listening connection may not be listening yet when the first is sent).
    Reply classWaitNotified(int after)
    {
        auto poll = std::async(std::launch::async, [&] {
            return post("class_wait",
                        QJsonObject{{QStringLiteral("admin"), kAdminPassword}, {QStringLiteral("after"), after}});
        });
        while (poll.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            asOwner("NOTIFY larendo_class");
        return poll.get();
    }

    std::unique_ptr<ClassDatabase> database_;
    std::unique_ptr<QProcess> gateway_;
    QString certificates_; // the gateway's certificate and key: the tests' own
    QString settingLine_;
    int port_ = 0;
    QString pin_;
};

TEST_F(GatewayTest, CertificateAndSettingLineCarryOnePin)
{
    QProcess make;
    make.start(QStringLiteral(LARENDO_SERVER_PROGRAM), {QStringLiteral("--make-certificate"), dir()});
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    certificates_ = dir();
    const QString fileFingerprint = sha256Hex(certificateDer(certificateFile()));
    EXPECT_EQ(QString::fromUtf8(make.readAllStandardOutput()).trimmed(), QStringLiteral("sha256=") + fileFingerprint);
    struct stat key {};
    ASSERT_EQ(::stat(QFile::encodeName(keyFile()).constData(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);

    startGateway();
    EXPECT_EQ(pin_, fileFingerprint);
    EXPECT_NE(port_, 0);
    RawClient client(port_, "127.0.0.1");
    ASSERT_TRUE(client.connected() && client.handshake());
    EXPECT_EQ(client.peerFingerprint(), pin_);

    // A second certificate would change the pin every class computer holds: the key is never replaced.
    QProcess again;
    again.start(QStringLiteral(LARENDO_SERVER_PROGRAM), {QStringLiteral("--make-certificate"), dir()});
    ASSERT_TRUE(again.waitForFinished(30000));
    EXPECT_NE(again.exitCode(), 0);
    EXPECT_EQ(sha256Hex(certificateDer(certificateFile())), fileFingerprint);

    // A folder named anew is made.
    QProcess elsewhere;
    const QString fresh = dir() + QStringLiteral("/etc/larendo-server");
    elsewhere.start(QStringLiteral(LARENDO_SERVER_PROGRAM), {QStringLiteral("--make-certificate"), fresh});
    ASSERT_TRUE(elsewhere.waitForFinished(30000));
    EXPECT_EQ(elsewhere.exitCode(), 0) << elsewhere.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(fresh + QStringLiteral("/larendo-server.key")));
}

TEST_F(GatewayTest, OpsReachTheirFunctions)
{
    startGateway();
    const Reply names = post("user_names", QJsonObject{});
    EXPECT_EQ(names.status, 200);
    EXPECT_EQ(names.body, QByteArray(R"(["Иванов"])"));
    const Reply settings = post("course_settings", QJsonObject{});
    EXPECT_EQ(settings.status, 200);
    EXPECT_TRUE(settings.json.contains(u"grades"));

    const Reply wrong = post("sign_in", QJsonObject{{QStringLiteral("name"), QStringLiteral("Иванов")},
                                                    {QStringLiteral("password"), QStringLiteral("не тот")}});
    EXPECT_EQ(wrong.status, 200);
    EXPECT_EQ(wrong.json.value(u"status").toString(), QStringLiteral("wrong_password"));
    const Reply signedIn = post("sign_in", QJsonObject{{QStringLiteral("name"), QStringLiteral("Иванов")},
                                                       {QStringLiteral("password"), QStringLiteral("пароль")}});
    ASSERT_EQ(signedIn.status, 200);
    const QString ticket = signedIn.json.value(u"ticket").toString();
    ASSERT_FALSE(ticket.isEmpty());
    EXPECT_EQ(post("my_grades", QJsonObject{{QStringLiteral("ticket"), ticket}}).status, 200);

    // The schema's refusal reaches the user as it is, with its code.
    const Reply stale = post("my_grades", QJsonObject{{QStringLiteral("ticket"), QStringLiteral("no such")}});
    EXPECT_EQ(stale.status, 422);
    EXPECT_EQ(stale.json.value(u"code").toString(), QStringLiteral("LR001"));
    EXPECT_TRUE(stale.json.value(u"error").toString().contains(QStringLiteral("войдите снова")));
}

TEST_F(GatewayTest, FunctionsAreToldTheClientsAddress)
{
    // A function that answers with what the gateway told it, under an op's name.
    asOwner("CREATE OR REPLACE FUNCTION larendo.course_settings() RETURNS jsonb LANGUAGE sql SECURITY DEFINER "
            "AS $$ SELECT jsonb_build_object('client', current_setting('larendo.client', true)) $$");
    startGateway();
    for (const char *source : {"127.0.0.1", "127.0.0.3"}) {
        SCOPED_TRACE(source);
        RawClient client(port_, source);
        ASSERT_TRUE(client.connected() && client.handshake());
        ASSERT_TRUE(client.write(postHead("course_settings", 2) + "{}"));
        const QByteArray response = client.readToEnd();
        EXPECT_EQ(statusOf(response), 200) << response.toStdString();
        EXPECT_TRUE(response.endsWith(QByteArray(R"({"client": ")") + source + "\"}")) << response.toStdString();
    }
}

TEST_F(GatewayTest, SlowDatabaseAnswersBusyAndTimedOut)
{
    asOwner("CREATE OR REPLACE FUNCTION larendo.course_settings() RETURNS jsonb LANGUAGE sql SECURITY DEFINER "
            "AS $$ SELECT pg_sleep(30); SELECT '{}'::jsonb $$");
    startGateway({QStringLiteral("--pool"), QStringLiteral("1"), QStringLiteral("--pool-wait"), QStringLiteral("200"),
                  QStringLiteral("--statement-timeout"), QStringLiteral("1000")});
    auto slow = std::async(std::launch::async, [&] { return post("course_settings", QJsonObject{}); });
    // While the one connection sleeps, another request finds none free.
    server::Connection owner(database_->ownerInfo());
    const char *sleeping = "SELECT count(*) FROM pg_stat_activity WHERE usename = 'larendo_class' "
                           "AND state = 'active' AND query LIKE '%course_settings%'";
    while (owner.query(sleeping).text(0) == u"0")
        ASSERT_NE(slow.wait_for(std::chrono::milliseconds(10)), std::future_status::ready);
    const Reply busy = post("user_names", QJsonObject{});
    EXPECT_EQ(busy.status, 503);
    EXPECT_FALSE(busy.retryAfter.empty());

    const Reply timedOut = slow.get();
    EXPECT_EQ(timedOut.status, 504);
    EXPECT_FALSE(timedOut.json.value(u"error").toString().isEmpty());
    // The connection the statement was cancelled on serves the next one.
    EXPECT_EQ(post("user_names", QJsonObject{}).status, 200);
}

TEST_F(GatewayTest, TheDoorRefusesWhatNoOpTakes)
{
    startGateway();
    const QByteArray ticket64(64, 'x');
    const QString cyrillic64 = QString(64, QChar(u'ж')); // 128 bytes: the cap counts characters
    const QByteArray large =
        "{\"admin\":\"x\",\"name\":\"t\",\"settings\":{},\"questions\":[\"" + QByteArray(100000, 'q') + "\"]}";
    struct Case {
        const char *name;
        std::string op;
        QByteArray body;
        int status;
    };
    const Case cases[] = {
        {"unknown op", "drop_everything", "{}", 404},
        {"not JSON", "my_grades", "ticket=1", 400},
        {"an array, not an object", "my_grades", R"(["x"])", 400},
        {"a field missing", "my_grades", "{}", 400},
        {"a field unknown", "my_grades", R"({"ticket":"x","admin":"y"})", 400},
        {"text given a number", "my_grades", R"({"ticket":5})", 400},
        {"text over its cap", "my_grades", "{\"ticket\":\"" + ticket64 + "x\"}", 400},
        {"a NUL in text", "my_grades", R"({"ticket":"a\u0000b"})", 400},
        {"an integer with a fraction", "answer", R"({"ticket":"t","run":"r","question":1.5,"position":1})", 400},
        {"an integer beyond 32 bits", "answer", R"({"ticket":"t","run":"r","question":4294967296,"position":1})", 400},
        {"a boolean given a string", "set_registration", R"({"admin":"x","open":"yes"})", 400},
        // Through the door: the function answers (here: the ticket names no one).
        {"text at its cap", "my_grades", "{\"ticket\":\"" + ticket64 + "\"}", 422},
        {"letters, not bytes, counted", "my_grades", "{\"ticket\":\"" + cyrillic64.toUtf8() + "\"}", 422},
        {"a large body where the op allows it", "install_test", large, 200},
        {"the same body where it does not", "my_grades", large, 413},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Reply reply = post(c.op, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        if (reply.status >= 400) {
            EXPECT_FALSE(reply.json.value(u"error").toString().isEmpty()) << reply.body.toStdString();
        }
    }

    httplib::SSLClient client("127.0.0.1", port_);
    client.enable_server_certificate_verification(false);
    const auto got = client.Get("/v1/user_names");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 405);
    const auto plain = client.Post("/v1/user_names", "{}", "text/plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 400);
}

TEST_F(GatewayTest, OversizedOrUnknownIsRefusedBeforeTheBody)
{
    startGateway();
    struct Case {
        const char *op;
        qint64 length;
        bool expectContinue; // the client waits to be told to send its body
        int status;
    };
    for (const Case c : {Case{"user_names", 16 * 1024 + 1, false, 413},
                         Case{"install_test", 4 * 1024 * 1024 + 1, false, 413}, Case{"no_such_op", 100, false, 404},
                         Case{"user_names", 16 * 1024 + 1, true, 413}, Case{"user_names", 2, true, 100}}) {
        SCOPED_TRACE(std::string(c.op) + (c.expectContinue ? " expecting 100-continue" : ""));
        RawClient client(port_, "127.0.0.1");
        ASSERT_TRUE(client.connected() && client.handshake());
        // The head alone: the answer comes while the body is never sent.
        ASSERT_TRUE(client.write(postHead(c.op, c.length, c.expectContinue)));
        const QByteArray response = c.status == 100 ? client.readSome() : client.readToEnd();
        EXPECT_EQ(statusOf(response), c.status) << response.toStdString();
        if (c.status != 100) {
            EXPECT_TRUE(response.contains("\"error\""));
        }
    }
}

TEST_F(GatewayTest, IdleConnectionsOfOneAddressNeitherExceedItsLimitNorStarveOthers)
{
    startGateway({QStringLiteral("--connections-per-address"), QStringLiteral("4")});
    // Connections that never send a byte, as many as one address may hold.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int n = 0; n < 4; ++n) {
        idle.push_back(std::make_unique<RawClient>(port_, "127.0.0.2"));
        ASSERT_TRUE(idle.back()->connected());
    }
    // The gateway counts a connection once a thread takes it up: wait until a fifth is refused.
    const auto fifthRefused = [&] {
        RawClient fifth(port_, "127.0.0.2");
        return fifth.connected() && !fifth.handshake();
    };
    bool refused = false;
    for (int tries = 0; tries < 100 && !refused; ++tries)
        refused = fifthRefused();
    EXPECT_TRUE(refused);
    EXPECT_EQ(post("user_names", QJsonObject{}).status, 200); // another address is served

    // One closed: its place is free again (once the gateway has seen it go).
    idle.pop_back();
    bool served = false;
    for (int tries = 0; tries < 100 && !served; ++tries) {
        RawClient client(port_, "127.0.0.2");
        served = client.connected() && client.handshake() && client.write(postHead("user_names", 2) + "{}")
                 && statusOf(client.readToEnd()) == 200;
    }
    EXPECT_TRUE(served);
}

TEST_F(GatewayTest, ManyIdleConnectionsDoNotHoldBackARealClient)
{
    startGateway();
    // 300 connections from ten addresses, each under its limit, none saying a word.
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int n = 0; n < 300; ++n) {
        const std::string source = "127.0.1." + std::to_string(10 + n % 10);
        idle.push_back(std::make_unique<RawClient>(port_, source.c_str()));
        ASSERT_TRUE(idle.back()->connected());
    }
    // Answered while they all wait for their handshakes: a client that waited
    // for threads to come free would wait out their handshake time first.
    httplib::SSLClient client("127.0.0.1", port_);
    client.enable_server_certificate_verification(false);
    client.set_connection_timeout(std::chrono::seconds(2));
    client.set_read_timeout(std::chrono::seconds(2));
    client.set_write_timeout(std::chrono::seconds(2));
    const auto result = client.Post("/v1/user_names", "{}", "application/json");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 200);
}

TEST_F(GatewayTest, RequestsBeyondTheRateWaitTheirTurn)
{
    startGateway({QStringLiteral("--requests-per-second"), QStringLiteral("1"), QStringLiteral("--request-burst"),
                  QStringLiteral("3")});
    Reply reply;
    for (int n = 0; n < 4; ++n)
        reply = post("user_names", QJsonObject{});
    EXPECT_EQ(reply.status, 429);
    EXPECT_GE(std::stoi(reply.retryAfter.empty() ? "0" : reply.retryAfter), 1);
    EXPECT_FALSE(reply.json.value(u"error").toString().isEmpty());
}

TEST_F(GatewayTest, ServesAgainOnceTheDatabaseDroppedItsConnections)
{
    startGateway();
    ensureAdminCheck();
    ASSERT_EQ(post("user_names", QJsonObject{}).status, 200);
    const int seq = classWaitNotified(0).json.value(u"seq").toInt();
    ASSERT_GE(seq, 1);
    // Every connection of the class's role ends, as on a restart of the database server.
    asOwner("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
            "WHERE usename = 'larendo_class' AND datname = current_database()");
    EXPECT_EQ(post("user_names", QJsonObject{}).status, 200);
    // The listening connection is opened again, and the count goes up for what it may have missed.
    const Reply after =
        post("class_wait", QJsonObject{{QStringLiteral("admin"), kAdminPassword}, {QStringLiteral("after"), seq}});
    EXPECT_EQ(after.status, 200);
    EXPECT_GT(after.json.value(u"seq").toInt(), seq);
}

TEST_F(GatewayTest, UnreachableDatabaseAnswersRetryLater)
{
    // A port nothing listens on: refused at once.
    startGateway({}, QStringLiteral("host=127.0.0.1 port=1 user=larendo_class dbname=none"));
    const Reply reply = post("user_names", QJsonObject{});
    EXPECT_EQ(reply.status, 503);
    EXPECT_FALSE(reply.retryAfter.empty());
    EXPECT_FALSE(reply.json.value(u"error").toString().isEmpty());
}

TEST_F(GatewayTest, ClassWaitAnswersOnANotification)
{
    startGateway();
    ensureAdminCheck();
    const Reply wrong = post(
        "class_wait", QJsonObject{{QStringLiteral("admin"), QStringLiteral("не тот")}, {QStringLiteral("after"), 0}});
    EXPECT_EQ(wrong.status, 200);
    EXPECT_EQ(wrong.json.value(u"status").toString(), QStringLiteral("wrong_password"));

    const int first = classWaitNotified(0).json.value(u"seq").toInt();
    EXPECT_GE(first, 1);
    EXPECT_GT(classWaitNotified(first).json.value(u"seq").toInt(), first);
}

TEST_F(GatewayTest, SweepsPeriodically)
{
    // A sweep that tells the class it ran: the long poll then answers without anyone else's notification.
    asOwner("DROP FUNCTION IF EXISTS larendo.sweep()");
    asOwner("CREATE FUNCTION larendo.sweep() RETURNS void LANGUAGE sql SECURITY DEFINER "
            "AS $$ SELECT pg_notify('larendo_class', 'swept') $$");
    asOwner("GRANT EXECUTE ON FUNCTION larendo.sweep() TO larendo_class");
    ensureAdminCheck();
    startGateway({QStringLiteral("--sweep-every"), QStringLiteral("1")});
    const Reply reply =
        post("class_wait", QJsonObject{{QStringLiteral("admin"), kAdminPassword}, {QStringLiteral("after"), 0}});
    EXPECT_EQ(reply.status, 200);
    EXPECT_GE(reply.json.value(u"seq").toInt(), 1);
}

TEST_F(GatewayTest, StopsAtOnceOnSigtermWithALongPollWaiting)
{
    startGateway();
    ensureAdminCheck();
    auto poll = std::async(std::launch::async, [&] {
        return post("class_wait",
                    QJsonObject{{QStringLiteral("admin"), kAdminPassword}, {QStringLiteral("after"), 1000000}});
    });
    // The poll waits once its password is checked: the pool's connection lies idle after the check.
    server::Connection owner(database_->ownerInfo());
    const char *checked = "SELECT count(*) FROM pg_stat_activity WHERE usename = 'larendo_class' "
                          "AND state = 'idle' AND query LIKE '%admin_check%'";
    while (owner.query(checked).text(0) == u"0")
        ASSERT_NE(poll.wait_for(std::chrono::milliseconds(10)), std::future_status::ready);
    gateway_->terminate();
    // Long before the poll's own 25 s.
    ASSERT_TRUE(gateway_->waitForFinished(10000));
    EXPECT_EQ(gateway_->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gateway_->exitCode(), 0);
    poll.wait();
}
