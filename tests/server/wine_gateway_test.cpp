// A class computer running Windows reaches the Linux class gateway: this
// program under Wine, its TLS Windows' own, and the Linux larendo-server in
// front of a database of the bundled course (server/wine_gateway.sh, whose
// folder is in LARENDO_WINE_GATEWAY).
#include "server/client.h"

#include "platform/error.h"

#include "support/tempdir.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace larendo;
using std::chrono::milliseconds;

namespace {

QString fixtureFile(const char *name)
{
    const QString path = qEnvironmentVariable("LARENDO_WINE_GATEWAY") + u'/' + QLatin1String(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "cannot read " << path.toStdString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

QString setting() { return fixtureFile("setting"); }
QString adminPassword() { return fixtureFile("admin"); }

// A gateway the handshake cannot reach fails the test in seconds, not after the PC's minute of retries.
const server::GatewayLimits kLimits{milliseconds(10000), milliseconds(20000), milliseconds(15000)};

// A name no earlier run of the suite on the same database took: Cyrillic letters only.
QString uniqueName()
{
    const QString letters = QStringLiteral("абвгдежзиклмнопрстуфхцчшэюя");
    QString name = QStringLiteral("Винтест");
    for (int k = 0; k < 8; ++k)
        name += letters.at(QRandomGenerator::global()->bounded(int(letters.size())));
    return name;
}

} // namespace

TEST(WineGateway, AStudentTakesATestAndTheTeacherSeesTheGrade)
{
    server::ClassServer server(setting(), kLimits);
    const QString name = uniqueName();
    const QString password = QStringLiteral("пароль1");
    ASSERT_TRUE(server.registerUser(name, password).ok());
    const server::SignIn in = server.signIn(name, password);
    ASSERT_EQ(in.outcome.status, server::PasswordCheck::Accepted);
    EXPECT_EQ(in.name, name);

    const server::RunStart run = server.beginRun(in.ticket, "test1");
    ASSERT_FALSE(run.questions.isEmpty());
    for (qsizetype q = 0; q < run.questions.size(); ++q) {
        const server::Answered answered = server.answer(run.key, int(q) + 1, 1);
        EXPECT_EQ(answered.finished, q + 1 == run.questions.size()) << "question " << q + 1;
    }
    const quiz::Finished finished = server.finishRun(run.key);
    EXPECT_EQ(finished.result.testName, QByteArray("test1"));
    EXPECT_EQ(finished.result.total, run.questions.size());
    EXPECT_EQ(finished.ending, quiz::Ending::Answered);
    EXPECT_GE(finished.result.grade, 1);
    EXPECT_LE(finished.result.grade, 5);
    std::printf("test1 through the gateway: %d of %d right, grade %d\n", finished.result.correct, finished.result.total,
                finished.result.grade);

    const admin::GradeSheet sheet = server.gradeSheet(adminPassword(), {1});
    const auto row =
        std::find_if(sheet.rows.begin(), sheet.rows.end(), [&](const admin::GradeRow &r) { return r.name == name; });
    ASSERT_NE(row, sheet.rows.end()) << "the student is on the sheet";
    EXPECT_EQ(row->grades, QList<int>{finished.storedGrade});
    EXPECT_EQ(server.grades(in.ticket)[1], finished.storedGrade);
}

TEST(WineGateway, AGatewayWhoseCertificateIsNotThePinnedOneIsToldNothing)
{
    const QString right = setting();
    const qsizetype hash = right.indexOf(QStringLiteral("#sha256="));
    ASSERT_GE(hash, 0) << right.toStdString();
    // The same gateway, with the last digit of its fingerprint changed.
    QString wrong = right;
    const qsizetype last = wrong.size() - 1;
    wrong[last] = wrong[last] == u'0' ? u'1' : u'0';

    server::ClassServer impostor(wrong, kLimits);
    const QString name = uniqueName();
    try {
        impostor.registerUser(name, QStringLiteral("пароль1"));
        FAIL() << "a certificate of another fingerprint was accepted";
    } catch (const platform::PlatformError &e) {
        EXPECT_EQ(e.message(), server::wrongCertificateText(impostor.gateway().address()));
    }
    EXPECT_EQ(impostor.gateway().retries(), 0) << "a wrong certificate is not tried again";

    server::ClassServer server(right, kLimits);
    EXPECT_FALSE(server.userNames().contains(name)) << "the registration never left this computer";
    EXPECT_EQ(server.signIn(name, QStringLiteral("пароль1")).outcome.status, server::PasswordCheck::Wrong);
}
