#pragma once
// A database of its own for each test, on the cluster the test fixture
// started (its folder in LARENDO_PG), set up as --server-init sets it up,
// with its class gateway.
#include "server/client.h"
#include "server/connection.h"
#include "server/folderimport.h"

#include "support/classdatabase.h"
#include "support/tempdir.h"

#include <QString>

#include <memory>

inline const QString kAdminPassword = QStringLiteral("12345");

class ServerDb : public InTempDir {
protected:
    void SetUp() override;
    void TearDown() override;

    // The connection strings of the owner (the technician's role) and of the class's role.
    QString ownerInfo() const;
    QString classInfo() const;
    // The class computers' server setting: the gateway's address, started at the first call.
    QString serverSetting() const;
    ClassGateway &gateway() const;
    // A client as a class computer has it.
    larendo::server::ClassServer &server();
    // Runs a statement as the owner, e.g. to move a run's deadline into the past.
    void asOwner(const char *sql, const QList<larendo::server::Value> &params = {});

    // What the database is initialised with: administrator admin/12345, two
    // tests (test1: three questions, correct answers 2, 3, 1; test2: two), no
    // users. The same for every test: each gets a copy of one import.
    larendo::server::FolderContent initialContent() const;
    bool initialised_ = true; // false: the database is left empty, for --server-init

private:
    std::unique_ptr<ClassDatabase> database_;
    std::unique_ptr<larendo::server::ClassServer> server_;
};

// test1's questions: answers "A) …" ... "C) …", the correct ones 2, 3, 1.
larendo::server::TestContent threeQuestions(const larendo::quiz::TestSettings &settings = {});

// The screen position of the answer whose text begins with the given body, in a shown question.
int positionOf(const larendo::quiz::ShownQuestion &question, const QString &body);
