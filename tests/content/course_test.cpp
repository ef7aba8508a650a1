// The bundled course folder holds every document the menu opens.
#include "content/contenttable.h"

#include "access/adminsettings.h"
#include "platform/codec.h"
#include "platform/course.h"
#include "support/tempdir.h"

#include <QDir>
#include <QFile>

// Fixture giving each test the course folder from the source tree and a helper that reads a whole
// file.
class BundledCourse : public ::testing::Test {
protected:
    static larendo::platform::Course course()
    {
        // LARENDO_SOURCE_DIR is pasted as a string literal, so the folder is the one checked into
        // the sources, not an installed copy.
        return larendo::platform::Course(QStringLiteral(LARENDO_SOURCE_DIR "/course"));
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A missing or unreadable file yields empty bytes, which the tests below report as a
        // failure.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(BundledCourse, EveryDocumentIsARealPage)
{
    for (const larendo::content::DocumentItem &item : larendo::content::documentItems()) {
        SCOPED_TRACE(item.item);
        const QString path = larendo::content::documentPath(course(), item.target);
        const QByteArray bytes = read(path);
        ASSERT_FALSE(bytes.isEmpty()) << path.toStdString();
        if (path.endsWith(QStringLiteral(".pdf"))) {
            // PDF documents are only checked by their leading signature; the HTML checks below do
            // not apply to them.
            EXPECT_TRUE(bytes.startsWith("%PDF"));
            continue;
        }
        // Each page has to declare windows-1251, since the course is read through the ANSI codec.
        EXPECT_TRUE(bytes.toLower().contains("charset=windows-1251"));
        bool ok = false;
        // Decoding and re-encoding tells, through ok, whether every character survives the
        // Windows-1251 round trip.
        larendo::platform::toAnsi(larendo::platform::fromAnsi(bytes), &ok);
        EXPECT_TRUE(ok);
        // Each page has to contain one of two Russian word stems, so an empty or unrelated
        // placeholder page fails.
        EXPECT_TRUE(larendo::platform::fromAnsi(bytes).contains(QStringLiteral("исследован"))
                    || larendo::platform::fromAnsi(bytes).contains(QStringLiteral("учебн")));
        EXPECT_GT(bytes.size(), 3000); // at least a screenful of text
    }
}

TEST_F(BundledCourse, DemoAdministratorSettings)
{
    const larendo::access::AdminSettings s = larendo::access::readAdminSettings(course());
    EXPECT_EQ(s.login, QByteArray("admin"));
    EXPECT_EQ(s.password, QByteArray("12345"));
    // The log path keeps a backslash, as it is stored in the settings file.
    EXPECT_EQ(s.testLogPath, QByteArray("data\\otchet.txt"));
}

TEST_F(BundledCourse, EveryPresentationIsThere)
{
    for (const larendo::content::PresentationItem &item : larendo::content::presentationItems()) {
        SCOPED_TRACE(item.item);
        const QByteArray line = larendo::content::commandLineBytes(item);
        // The document path is whatever follows the " /s " switch in the presentation's command
        // line; adding 4 skips the switch and its spaces.
        const QByteArray document = line.mid(line.indexOf(" /s ") + 4);
        EXPECT_TRUE(read(course().path(document)).startsWith("\xD0\xCF\x11\xE0")); // a compound document
    }
}
