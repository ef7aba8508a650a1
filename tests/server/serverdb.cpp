#include "serverdb.h"

#include "server/connection.h"
#include "server/setup.h"

#include <QFile>
#include <QRandomGenerator>

using namespace larendo;

namespace {

// The cluster's address: its socket's folder, or on Windows (whose libpq
// under Wine has no Unix sockets) 127.0.0.1 and the port in that folder.
QString clusterInfo(const QString &cluster, const QString &role, const QString &database)
{
    QFile portFile(cluster + QStringLiteral("/port"));
    const QString port =
        portFile.open(QIODevice::ReadOnly) ? QString::fromLatin1(portFile.readAll().trimmed()) : QString();
#ifdef Q_OS_WIN
    const QString host = QStringLiteral("127.0.0.1");
#else
    const QString host = cluster;
#endif
    return QStringLiteral("host=%1 port=%2 user=%3 dbname=%4").arg(host, port, role, database);
}

} // namespace

void ServerDb::SetUp()
{
    InTempDir::SetUp();
    cluster_ = qEnvironmentVariable("LARENDO_PG");
    ASSERT_FALSE(cluster_.isEmpty()) << "LARENDO_PG names the test cluster's folder";
    database_ = QStringLiteral("t%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    server::Connection postgres(clusterInfo(cluster_, QStringLiteral("larendo_owner"), QStringLiteral("postgres")));
    // A name of digits and letters the test drew: no user text in it.
    postgres.runScript(QStringLiteral("CREATE DATABASE %1").arg(database_).toUtf8());
    if (!initialised_)
        return;
    server::Connection owner(ownerInfo());
    const server::InitReport report = server::initialise(owner, initialContent(), QStringLiteral("class"));
    ASSERT_TRUE(report.changed);
}

void ServerDb::TearDown()
{
    server_.reset();
    if (!database_.isEmpty()) {
        server::Connection postgres(clusterInfo(cluster_, QStringLiteral("larendo_owner"), QStringLiteral("postgres")));
        postgres.runScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database_).toUtf8());
    }
    InTempDir::TearDown();
}

QString ServerDb::ownerInfo() const { return clusterInfo(cluster_, QStringLiteral("larendo_owner"), database_); }

QString ServerDb::classInfo() const { return clusterInfo(cluster_, QStringLiteral("larendo_class"), database_); }

server::ClassServer &ServerDb::server()
{
    if (!server_)
        server_ = std::make_unique<server::ClassServer>(classInfo());
    return *server_;
}

void ServerDb::asOwner(const char *sql, const QList<server::Value> &params)
{
    server::Connection owner(ownerInfo());
    owner.query(sql, params);
}

server::TestContent threeQuestions(const quiz::TestSettings &settings)
{
    server::TestContent test{settings, {}};
    const QString correct[] = {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")};
    for (int n = 1; n <= 3; ++n) {
        server::TestQuestion q;
        q.text = QStringLiteral("%1. Вопрос %1").arg(n);
        q.answers = {QStringLiteral("A) один %1").arg(n), QStringLiteral("B) два %1").arg(n),
                     QStringLiteral("C) три %1").arg(n), QString(), QString()};
        q.correct = correct[n - 1];
        test.questions.append(q);
    }
    return test;
}

server::FolderContent ServerDb::initialContent() const
{
    server::FolderContent content;
    content.adminLogin = QStringLiteral("admin");
    content.adminPassword = kAdminPassword;
    content.testLogPath = QStringLiteral("data\\otchet.txt");
    content.tests.append({"test1", threeQuestions()});
    server::TestContent two = threeQuestions();
    two.questions.removeLast();
    content.tests.append({"test2", two});
    return content;
}

int positionOf(const quiz::ShownQuestion &question, const QString &body)
{
    for (int p = 1; p <= 5; ++p) {
        if (question.answers[size_t(p - 1)].mid(3).startsWith(body))
            return p;
    }
    return 0;
}
