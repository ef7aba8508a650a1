#include "classgateway.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <stdexcept>

namespace {

// Makes a certificate and key in folder.
bool makeCertificate(const QString &folder)
{
    QProcess make;
    make.start(QStringLiteral(LARENDO_GATEWAY), {QStringLiteral("--make-certificate"), folder});
    return make.waitForFinished(60000) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
}

} // namespace

// One for the tests on the cluster's folder, made by the first test that
// needs it; one for the test program without a cluster.
QString gatewayCertificates()
{
    static const QString folder = []() -> QString {
        const QString cluster = qEnvironmentVariable("LARENDO_PG");
        if (cluster.isEmpty()) {
            static QTemporaryDir own;
            return own.isValid() && makeCertificate(own.path()) ? own.path() : QString();
        }
        const QString shared = cluster + QStringLiteral("/certificate");
        const auto made = [&] { return QFile::exists(shared + QStringLiteral("/larendo-server.key")); };
        if (made())
            return shared;
        // Made aside and moved in whole: a test that starts meanwhile finds all of it or none.
        QTemporaryDir aside(cluster + QStringLiteral("/certificate-XXXXXX"));
        if (aside.isValid() && makeCertificate(aside.path()) && QDir().rename(aside.path(), shared))
            aside.setAutoRemove(false);
        return made() ? shared : QString();
    }();
    if (folder.isEmpty())
        throw std::runtime_error("larendo-server --make-certificate failed");
    return folder;
}

ClassGateway::ClassGateway(QString database, QStringList options)
    : database_(std::move(database)), options_(std::move(options))
{
    startOn(0);
}

ClassGateway::~ClassGateway()
{
    if (!process_)
        return;
    process_->terminate();
    if (!process_->waitForFinished(10000))
        kill();
}

void ClassGateway::kill()
{
    if (!process_)
        return;
    process_->kill();
    process_->waitForFinished(10000);
    process_.reset();
}

void ClassGateway::start()
{
    kill();
    startOn(port_);
}

void ClassGateway::startOn(int port)
{
    const QString certificates = gatewayCertificates();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel); // its log beside the test's
    // Limits far above a class's: a test's calls come from one address as fast as it can make them.
    process_->start(QStringLiteral(LARENDO_GATEWAY),
                    QStringList{QStringLiteral("--database"), database_, QStringLiteral("--listen"),
                                QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--certificate"),
                                certificates + QStringLiteral("/larendo-server.crt"), QStringLiteral("--key"),
                                certificates + QStringLiteral("/larendo-server.key"),
                                QStringLiteral("--requests-per-second"), QStringLiteral("100000"),
                                QStringLiteral("--request-burst"), QStringLiteral("100000"),
                                QStringLiteral("--connections-per-address"), QStringLiteral("1000")}
                        + options_);
    const QDeadlineTimer deadline(30000);
    while (!process_->canReadLine() && process_->state() != QProcess::NotRunning && !deadline.hasExpired())
        process_->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    const QString line = QString::fromUtf8(process_->readLine()).trimmed();
    if (!line.startsWith(QStringLiteral("server=")))
        throw std::runtime_error("larendo-server did not start: " + line.toStdString());
    server_ = line.mid(7);
    port_ = QUrl(server_).port();
}
