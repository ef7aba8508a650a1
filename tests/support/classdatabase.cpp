#include "classdatabase.h"

#include "server/connection.h"
#include "server/setup.h"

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

} // namespace

ClassDatabase::ClassDatabase() : cluster_(qEnvironmentVariable("LARENDO_PG"))
{
    if (cluster_.isEmpty())
        throw std::runtime_error("LARENDO_PG names the test cluster's folder");
    database_ = QStringLiteral("t%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    server::Connection postgres(clusterInfo(cluster_, QStringLiteral("larendo_owner"), QStringLiteral("postgres")));
    // A name of digits and letters the test drew: no user text in it.
    postgres.runScript(QStringLiteral("CREATE DATABASE %1").arg(database_).toUtf8());
}

ClassDatabase::~ClassDatabase()
{
    gateway_.reset();
    try {
        server::Connection postgres(clusterInfo(cluster_, QStringLiteral("larendo_owner"), QStringLiteral("postgres")));
        postgres.runScript(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(database_).toUtf8());
    } catch (...) {
        // the cluster is removed whole after the suite
    }
}

QString ClassDatabase::ownerInfo() const { return clusterInfo(cluster_, QStringLiteral("larendo_owner"), database_); }

QString ClassDatabase::classInfo() const { return clusterInfo(cluster_, QStringLiteral("larendo_class"), database_); }

void ClassDatabase::initialise(const server::FolderContent &content)
{
    server::Connection owner(ownerInfo());
    // The tests sign the administrator in with the folder's password, which --server-init would refuse.
    if (!server::initialise(owner, content, {content.adminPassword, {}}).changed)
        throw std::runtime_error("the database was initialised already");
}

void ClassDatabase::initialiseFrom(const QString &courseFolder) { initialise(server::readCourseFolder(courseFolder)); }

ClassGateway &ClassDatabase::gateway()
{
    if (!gateway_)
        gateway_ = std::make_unique<ClassGateway>(classInfo());
    return *gateway_;
}

QString ClassDatabase::server() { return gateway().server(); }
