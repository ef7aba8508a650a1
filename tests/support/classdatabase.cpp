#include "classdatabase.h"

#include "server/connection.h"
#include "server/setup.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include <stdexcept>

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

QString clusterFolder()
{
    const QString cluster = qEnvironmentVariable("LARENDO_PG");
    if (cluster.isEmpty())
        throw std::runtime_error("LARENDO_PG names the test cluster's folder");
    return cluster;
}

// A name of digits and letters the test drew: no user text in it.
QString drawnName()
{
    return QStringLiteral("t%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

void initialiseDatabase(const QString &ownerInfo, const server::FolderContent &content)
{
    server::Connection owner(ownerInfo);
    // The tests sign the administrator in with the folder's password, which --server-init would refuse.
    if (!server::initialise(owner, content, {content.adminPassword, {}}).changed)
        throw std::runtime_error("the database was initialised already");
}

} // namespace

QString folderKey(const server::FolderContent &content)
{
    QCryptographicHash files(QCryptographicHash::Sha256);
    for (const server::FolderFile &file : content.originals) {
        for (const QByteArray &part : {file.path.toUtf8(), file.bytes}) {
            files.addData(QByteArray::number(part.size()) + ':');
            files.addData(part);
        }
    }
    return QStringLiteral("folder ") + QString::fromLatin1(files.result().toHex());
}

ClassDatabase::ClassDatabase()
    : cluster_(clusterFolder()), database_(drawnName()),
      postgres_(std::make_unique<server::Connection>(
          clusterInfo(cluster_, QStringLiteral("larendo_owner"), QStringLiteral("postgres"))))
{
    postgres_->runScript(QStringLiteral("CREATE DATABASE %1").arg(database_).toUtf8());
}

ClassDatabase::ClassDatabase(const QString &key, const server::FolderContent &content)
    : cluster_(clusterFolder()), database_(drawnName()),
      postgres_(std::make_unique<server::Connection>(
          clusterInfo(cluster_, QStringLiteral("larendo_owner"), QStringLiteral("postgres"))))
{
    // The original's name: the key's hash, digits and letters.
    const QString original =
        QStringLiteral("k")
        + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
    // The tests of one key that start together: one makes the original, the
    // others wait for it. The lock would go with the connection if the test died.
    postgres_->query("SELECT pg_advisory_lock(hashtext($1))", {original});
    if (postgres_->query("SELECT 1 FROM pg_database WHERE datname = $1", {original}).size() == 0) {
        postgres_->runScript(QStringLiteral("CREATE DATABASE %1").arg(original).toUtf8());
        try {
            initialiseDatabase(clusterInfo(cluster_, QStringLiteral("larendo_owner"), original), content);
        } catch (...) {
            postgres_->runScript(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(original).toUtf8());
            throw;
        }
    }
    postgres_->query("SELECT pg_advisory_unlock(hashtext($1))", {original});
    // File by file: for a small database faster than block by block through the write-ahead log.
    postgres_->runScript(
        QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(database_, original).toUtf8());
}

ClassDatabase::~ClassDatabase()
{
    gateway_.reset();
    try {
        postgres_->runScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database_).toUtf8());
    } catch (...) {
        // the cluster is removed whole after the suite
    }
}

QString ClassDatabase::ownerInfo() const { return clusterInfo(cluster_, QStringLiteral("larendo_owner"), database_); }

QString ClassDatabase::classInfo() const { return clusterInfo(cluster_, QStringLiteral("larendo_class"), database_); }

ClassGateway &ClassDatabase::gateway()
{
    if (!gateway_)
        gateway_ = std::make_unique<ClassGateway>(classInfo());
    return *gateway_;
}

QString ClassDatabase::server() { return gateway().server(); }
