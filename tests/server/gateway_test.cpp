// The class computer's side of the gateway: replies read as they arrive,
// what each status means, the certificate's pin, and a run that goes on
// across a gateway restarted under it.
#include "serverdb.h"

#include "support/wait.h"

#include "platform/error.h"
#include "server/gatewayclient.h"
#include "server/serverstore.h"

#include <condition_variable>
#include <mutex>
#include <thread>

using namespace larendo;

TEST(GatewayReply, IsReadWhateverPiecesItArrivesIn)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray body;
        bool keepAlive;
    } const cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nContent-Type: application/json\r\n\r\n{\"a\":1}",
         "{\"a\":1}", true},
        {"chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n{\"a\r\n4;x=y\r\n\":1}\r\n0\r\n\r\n",
         "{\"a\":1}", true},
        {"closed", "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 2\r\n\r\n{}", "{}", false},
        {"empty", "HTTP/1.1 204 No Content\r\n\r\n", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Byte by byte, as a slow network hands it over: whole only at the last one.
        server::ReplyReader reader;
        for (qsizetype i = 0; i < c.bytes.size(); ++i)
            ASSERT_EQ(reader.take(c.bytes.mid(i, 1)), i + 1 == c.bytes.size()) << i;
        EXPECT_EQ(reader.reply().body, c.body);
        EXPECT_EQ(reader.reply().keepAlive, c.keepAlive);
    }
    server::ReplyReader toTheEnd; // neither a length nor chunks: the body ends with the connection
    EXPECT_FALSE(toTheEnd.take("HTTP/1.1 200 OK\r\n\r\n[1,"));
    EXPECT_FALSE(toTheEnd.take("2]"));
    EXPECT_TRUE(toTheEnd.end());
    EXPECT_EQ(toTheEnd.reply().body, QByteArray("[1,2]"));
    server::ReplyReader cut;
    EXPECT_FALSE(cut.take("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{\"a\""));
    EXPECT_FALSE(cut.end()) << "a reply cut short is no reply";
    EXPECT_FALSE(messageOf([] { server::ReplyReader().take("SSH-2.0-OpenSSH_9.2\r\n\r\n"); }).isEmpty());
}

TEST(GatewayReply, EachRefusalSaysWhatTheUserIsToSee)
{
    const auto reply = [](int status, const char *body) { return server::GatewayReply{status, body, true, -1}; };
    EXPECT_EQ(server::replyJson(QStringLiteral("sign_in"), reply(200, "{\"status\":\"ok\"}")).object().value(u"status"),
              QStringLiteral("ok"));
    struct Case {
        int status;
        const char *body;
        QString message;
    } const cases[] = {
        // The SQL's own refusal goes to the user as it is.
        {422, "{\"error\":\"Это тестирование уже завершено\",\"code\":\"LR001\"}",
         QStringLiteral("Это тестирование уже завершено")},
        {400, "{\"error\":\"поле name слишком длинное\"}",
         QStringLiteral("Сервер класса отказал в запросе sign_in (код 400): поле name слишком длинное")},
        {404, "{\"error\":\"нет такой операции\"}",
         QStringLiteral("Сервер класса отказал в запросе sign_in (код 404): нет такой операции")},
        {413, "", QStringLiteral("Сервер класса отказал в запросе sign_in (код 413)")},
        {500, "{\"error\":\"внутренняя ошибка\"}",
         QStringLiteral("Сервер класса отказал в запросе sign_in (код 500): внутренняя ошибка")},
        {200, "{not json", QStringLiteral("Сервер класса ответил непонятно на запрос sign_in")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_FALSE(server::isTransient(c.status));
        EXPECT_EQ(messageOf([&] { server::replyJson(QStringLiteral("sign_in"), reply(c.status, c.body)); }), c.message);
    }
    EXPECT_TRUE(server::isTransient(503)) << "the database away for now: tried again";
    EXPECT_TRUE(server::isTransient(429)) << "asked faster than the gateway allows one computer: asked again later";
}

class Gateway : public ServerDb {};

// A computer that asks faster than the gateway allows one is told when to ask
// again, and asks once more then: the call goes through.
TEST_F(Gateway, ACallBeyondTheRateIsMadeAgainWhenTheGatewaySays)
{
    ClassGateway strict(classInfo(), {QStringLiteral("--requests-per-second"), QStringLiteral("1"),
                                      QStringLiteral("--request-burst"), QStringLiteral("1")});
    server::ClassServer client(strict.server());
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(messageOf([&] { client.userNames(); }), QString());
    // Asked again at its own pace (a quarter second, then half), it would have been refused twice more.
    EXPECT_EQ(client.gateway().retries(), 1) << "asked again once, after the second the gateway named";
}

TEST_F(Gateway, ACertificateOtherThanTheOneNamedIsRefusedBeforeAnythingIsSent)
{
    // The gateway's address with another fingerprint: a stranger answering in its place.
    QString stranger = serverSetting();
    stranger.replace(stranger.size() - 4, 4,
                     stranger.endsWith(u"0000") ? QStringLiteral("1111") : QStringLiteral("0000"));
    server::ClassServer client(stranger);
    const QString message =
        messageOf([&] { client.registerUser(QStringLiteral("Иванов"), QStringLiteral("секретный пароль")); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Сертификат компьютера 127.0.0.1:"))) << qPrintable(message);
    EXPECT_EQ(client.gateway().retries(), 0) << "a wrong certificate is not tried again";
    EXPECT_TRUE(server().userNames().isEmpty()) << "the registration never left the computer";
    EXPECT_FALSE(messageOf([&] { server::ServerStore store(stranger); }).isEmpty());
}

TEST_F(Gateway, ARunGoesOnWhereItStoodAcrossAGatewayRestartedUnderIt)
{
    // The class computer on a thread of its own, so that this one can stop and start the gateway
    // while the computer's call waits for it.
    const QString setting = serverSetting();
    std::mutex mutex;
    std::condition_variable stepped;
    int step = 0;
    std::atomic<server::GatewayClient *> client = nullptr;
    quiz::Finished finished;
    QString failure;
    std::thread computer([&] {
        try {
            server::ClassServer s(setting);
            client = &s.gateway();
            EXPECT_TRUE(s.registerUser(QStringLiteral("Иванов"), QStringLiteral("pw")).ok());
            const QString ticket = s.signIn(QStringLiteral("Иванов"), QStringLiteral("pw")).ticket;
            const server::RunStart run = s.beginRun(ticket, "test1");
            s.answer(run.key, 1, 2);
            {
                std::unique_lock lock(mutex);
                step = 1;
                stepped.notify_all();
                stepped.wait(lock, [&] { return step == 2; });
            }
            s.answer(run.key, 2, 3); // sent while the gateway is away: tried again until it is back
            s.answer(run.key, 3, 1);
            finished = s.finishRun(run.key);
            client = nullptr;
        } catch (const platform::PlatformError &e) {
            client = nullptr;
            const std::lock_guard lock(mutex);
            failure = e.message();
            step = -1;
            stepped.notify_all();
        }
    });
    {
        std::unique_lock lock(mutex);
        stepped.wait(lock, [&] { return step != 0; });
        if (step == 1) {
            gateway().kill();
            step = 2;
            stepped.notify_all();
        }
    }
    // The gateway comes back once the computer found it away.
    waitUntil(
        [&] {
            server::GatewayClient *c = client;
            return !c || c->retries() > 0;
        },
        30000);
    gateway().start();
    computer.join();
    ASSERT_EQ(failure, QString());
    EXPECT_EQ(finished.result.correct, 3);
    EXPECT_EQ(finished.result.grade, 5);
    const QStringList answers = server().answersLines(kAdminPassword);
    ASSERT_EQ(answers.size(), 1);
    EXPECT_TRUE(answers[0].endsWith(QStringLiteral(" | test1 | 1 2 3 | 2 3 1"))) << answers[0].toStdString();
}
