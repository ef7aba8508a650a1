#include "classgateway.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <stdexcept>

namespace {

// The folder of the test program's certificate and key, made at the first gateway.
QString certificateFolder()
{
    static QTemporaryDir folder;
    static const bool made = [] {
        QProcess make;
        make.start(QStringLiteral(LARENDO_GATEWAY), {QStringLiteral("--make-certificate"), folder.path()});
        return folder.isValid() && make.waitForFinished(60000) && make.exitCode() == 0;
    }();
    if (!made)
        throw std::runtime_error("larendo-server --make-certificate failed");
    return folder.path();
}

} // namespace

ClassGateway::ClassGateway(QString database) : database_(std::move(database)) { startOn(0); }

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
    const QString certificates = certificateFolder();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel); // its log beside the test's
    // Limits far above a class's: a test's calls come from one address as fast as it can make them.
    process_->start(QStringLiteral(LARENDO_GATEWAY),
                    {QStringLiteral("--database"), database_, QStringLiteral("--listen"),
                     QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("--certificate"),
                     certificates + QStringLiteral("/larendo-server.crt"), QStringLiteral("--key"),
                     certificates + QStringLiteral("/larendo-server.key"), QStringLiteral("--requests-per-second"),
                     QStringLiteral("100000"), QStringLiteral("--request-burst"), QStringLiteral("100000"),
                     QStringLiteral("--connections-per-address"), QStringLiteral("1000")});
    const QDeadlineTimer deadline(30000);
    while (!process_->canReadLine() && process_->state() != QProcess::NotRunning && !deadline.hasExpired())
        process_->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    const QString line = QString::fromUtf8(process_->readLine()).trimmed();
    if (!line.startsWith(QStringLiteral("server=")))
        throw std::runtime_error("larendo-server did not start: " + line.toStdString());
    server_ = line.mid(7);
    port_ = QUrl(server_).port();
}
