#pragma once
// A GUI test that runs twice: over the course folder's store, and over the
// class server's, its database imported from the course folder the test
// wrote, as the technician's --server-init imports a class's folder.
#include "support/gui.h"

#include "access/adminsettings.h"
#include "access/cipher.h"
#include "access/userlist.h"
#include "access/userregistry.h"
#include "admin/testlog.h"
#include "platform/codec.h"
#include "platform/textfile.h"
#include "quiz/answerlog.h"

#ifdef LARENDO_WITH_SERVER
#include "server/serverstore.h"
#include "support/classdatabase.h"
#endif

#include <gtest/gtest.h>

enum class StoreKind { Folder, Server };

template <typename Fixture>
class InBothStores : public Fixture, public testing::WithParamInterface<StoreKind> {
protected:
    bool onServer() const { return this->GetParam() == StoreKind::Server; }

    std::unique_ptr<larendo::session::Store> makeStore() override
    {
        if (!onServer())
            return nullptr;
#ifdef LARENDO_WITH_SERVER
        const larendo::server::FolderContent content = larendo::server::readCourseFolder(this->course().root());
        database_ = std::make_unique<ClassDatabase>(folderKey(content), content);
        return std::make_unique<larendo::server::ServerStore>(database_->server());
#else
        return nullptr;
#endif
    }

    // The grade the class keeps for a user's test, as its store holds it.
    QByteArray keptGrade(const QString &user, int test) const
    {
        const QByteArray name = larendo::platform::toAnsi(user);
        if (!onServer())
            return larendo::access::readEncodedValue(name, larendo::access::testKey(test),
                                                     this->data(larendo::access::kUserRegistryFile));
#ifdef LARENDO_WITH_SERVER
        for (const larendo::admin::GradeRow &row : teacher()->gradeSheet({test}, {}).rows) {
            if (row.name == user)
                return QByteArray::number(row.grades.value(0));
        }
#endif
        return {};
    }

    // The test log's lines, wherever the store keeps them.
    QStringList logLines() const
    {
        const larendo::access::AdminSettings admin = larendo::access::readAdminSettings(this->course());
        if (!onServer())
            return larendo::admin::loadTestLogLines(this->course(), admin.testLogPath);
#ifdef LARENDO_WITH_SERVER
        return teacher()->testLogLines(admin.testLogPath);
#else
        return {};
#endif
    }

    // The answers file's lines, wherever the store keeps them.
    QStringList answersLines() const
    {
        const larendo::access::AdminSettings admin = larendo::access::readAdminSettings(this->course());
        if (!onServer())
            return larendo::platform::fromAnsiLines(
                larendo::platform::loadLines(this->course().path(larendo::quiz::answersFileOf(admin.testLogPath))));
#ifdef LARENDO_WITH_SERVER
        return larendo::server::ClassServer(database_->server())
            .answersLines(larendo::platform::fromAnsi(admin.password));
#else
        return {};
#endif
    }

#ifdef LARENDO_WITH_SERVER
    // The server as the administrator of the course folder it was made from sees it.
    std::unique_ptr<larendo::server::ServerStore> teacher() const
    {
        auto store = std::make_unique<larendo::server::ServerStore>(database_->server());
        const larendo::access::AdminSettings admin = larendo::access::readAdminSettings(this->course());
        EXPECT_EQ(store->signInAdministrator(admin.login, admin.password), true);
        return store;
    }
    std::unique_ptr<ClassDatabase> database_;
#endif
};

inline std::string storeKindName(const testing::TestParamInfo<StoreKind> &info)
{
    return info.param == StoreKind::Folder ? "Folder" : "Server";
}

#ifdef LARENDO_WITH_SERVER
#define LARENDO_BOTH_STORES(fixture)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Stores, fixture, testing::Values(StoreKind::Folder, StoreKind::Server), storeKindName)
#else
#define LARENDO_BOTH_STORES(fixture)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Stores, fixture, testing::Values(StoreKind::Folder), storeKindName)
#endif
