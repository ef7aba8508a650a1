#pragma once
// The class gateway, larendo-server, started for one test database as a
// class's technician starts it (on 127.0.0.1, a free port), and stopped when
// it goes. The certificate is made once for the tests on a cluster.
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

// The folder of the certificate and key the tests' gateways serve, made once
// for the cluster's tests (larendo-server --make-certificate).
QString gatewayCertificates();

class ClassGateway {
public:
    // database: the class role's connection string; options: the gateway's
    // own beyond the test's (limits far above a class's), which they override.
    explicit ClassGateway(QString database, QStringList options = {});
    ~ClassGateway();
    ClassGateway(const ClassGateway &) = delete;
    ClassGateway &operator=(const ClassGateway &) = delete;

    // The setting's value, as the gateway printed it: https://127.0.0.1:PORT/#sha256=…
    const QString &server() const { return server_; }

    // Ends the gateway at once, as a crash or a power cut would.
    void kill();
    // Starts it again on the port it had.
    void start();

private:
    void startOn(int port);

    QString database_;
    QStringList options_;
    std::unique_ptr<QProcess> process_;
    QString server_;
    int port_ = 0;
};
