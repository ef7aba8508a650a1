#pragma once
// A database of its own on the cluster the test fixture started (its folder
// in LARENDO_PG), dropped when it goes: set up as --server-init sets it up,
// and reached by the class as a class reaches it, through its gateway.
#include "support/classgateway.h"

#include "server/folderimport.h"

#include <QString>

#include <memory>

class ClassDatabase {
public:
    ClassDatabase(); // an empty database
    ~ClassDatabase();
    ClassDatabase(const ClassDatabase &) = delete;
    ClassDatabase &operator=(const ClassDatabase &) = delete;

    // The connection strings of the owner (the technician's role) and of the class's role.
    QString ownerInfo() const;
    QString classInfo() const;
    // Creates the schema and imports content, the administrator's password as content holds it.
    void initialise(const larendo::server::FolderContent &content);
    // The same from a course folder, as the technician's command does.
    void initialiseFrom(const QString &courseFolder);

    // The server setting of the class's computers: the gateway, started at the first call.
    QString server();
    ClassGateway &gateway();

private:
    QString cluster_;
    QString database_;
    std::unique_ptr<ClassGateway> gateway_;
};
