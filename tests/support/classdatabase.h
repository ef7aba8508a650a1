#pragma once
// A database of its own on the cluster the test fixture started (its folder
// in LARENDO_PG), dropped when it goes: set up as --server-init sets it up,
// and reached by the class as a class reaches it, through its gateway.
#include "support/classgateway.h"

#include "server/connection.h"
#include "server/folderimport.h"

#include <QString>

#include <memory>

// The key of content read from a course folder (readCourseFolder): the folder's files that it holds.
QString folderKey(const larendo::server::FolderContent &content);

class ClassDatabase {
public:
    ClassDatabase(); // an empty database
    // A database with the schema and content, the administrator's password as
    // content holds it: a copy of the one that the first test naming the key
    // initialised on the cluster, as a copy costs a fraction of an import.
    // One key, one content.
    ClassDatabase(const QString &key, const larendo::server::FolderContent &content);
    ~ClassDatabase();
    ClassDatabase(const ClassDatabase &) = delete;
    ClassDatabase &operator=(const ClassDatabase &) = delete;

    // The connection strings of the owner (the technician's role) and of the class's role.
    QString ownerInfo() const;
    QString classInfo() const;

    // The server setting of the class's computers: the gateway, started at the first call.
    QString server();
    ClassGateway &gateway();

private:
    QString cluster_;
    QString database_;
    std::unique_ptr<larendo::server::Connection> postgres_; // to the cluster's own database, which outlives this one
    std::unique_ptr<ClassGateway> gateway_;
};
