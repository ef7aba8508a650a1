/*
 * Gives each server test its own database through a ClassDatabase, a lazily made ClassServer
 * client, and helpers that build test content and find answers on screen. SetUp makes the database
 * either filled from initialContent() or left empty, depending on initialised_. The accessors all
 * read from that one database, so they are valid only between SetUp and TearDown. TearDown
 * releases the client first, then the database, then the temporary folder.
 */
#include "serverdb.h"

#include "server/connection.h"
#include "server/setup.h"

using namespace larendo;

void ServerDb::SetUp()
{
    InTempDir::SetUp();
    // Without this variable the test stops here, before any database is made.
    ASSERT_FALSE(qEnvironmentVariable("LARENDO_PG").isEmpty()) << "LARENDO_PG names the test cluster's folder";
    // initialised_ must be set before SetUp runs, which is why a derived fixture clears it in its
    // constructor.
    database_ = initialised_ ? std::make_unique<ClassDatabase>(QStringLiteral("server tests"), initialContent())
                             : std::make_unique<ClassDatabase>();
}

void ServerDb::TearDown()
{
    // The client goes first, so it never outlives the database it talks to.
    server_.reset();
    database_.reset();
    InTempDir::TearDown();
}

QString ServerDb::ownerInfo() const { return database_->ownerInfo(); }

QString ServerDb::classInfo() const { return database_->classInfo(); }

QString ServerDb::serverSetting() const { return database_->server(); }

ClassGateway &ServerDb::gateway() const { return database_->gateway(); }

server::ClassServer &ServerDb::server()
{
    // Made on the first call and kept for the rest of the test, so every call shares one client.
    if (!server_)
        server_ = std::make_unique<server::ClassServer>(serverSetting());
    return *server_;
}

void ServerDb::asOwner(const char *sql, const QList<server::Value> &params)
{
    // A fresh owner connection for each statement, closed when the call returns.
    server::Connection owner(ownerInfo());
    owner.query(sql, params);
}

server::TestContent threeQuestions(const quiz::TestSettings &settings)
{
    server::TestContent test{settings, {}};
    const QString correct[] = {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")};
    for (int n = 1; n <= 3; ++n) {
        server::TestQuestion q;
        // Both %1 take n: for n = 2 the text is "2. Вопрос 2".
        q.text = QStringLiteral("%1. Вопрос %1").arg(n);
        // Five answer slots, as a shown question has; only the first three hold text.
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
    // test2 is test1 without its last question, so it has two.
    two.questions.removeLast();
    content.tests.append({"test2", two});
    return content;
}

int positionOf(const quiz::ShownQuestion &question, const QString &body)
{
    // Positions run 1 to 5; mid(3) drops the three-character "A) " prefix, so "B) два 1" matches
    // the body "два 1" and gives 2. It returns 0 when no answer matches.
    for (int p = 1; p <= 5; ++p) {
        if (question.answers[size_t(p - 1)].mid(3).startsWith(body))
            return p;
    }
    return 0;
}
