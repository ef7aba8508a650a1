// The document viewers, each that this build has, on a small course page in
// Windows-1251 with a table, a picture and links.
#include "content/documentviewer.h"

#include "desktop/dialogs.h"
#include "support/tempdir.h"
#include "support/wait.h"

#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>
#include <optional>

#if __has_include(<QWebEngineView>)
#include <QWebEnginePage>
#include <QWebEngineView>
#define HAVE_BROWSER 1
#endif

using namespace larendo;
using content::ViewerKind;

namespace {

const char *kPageA =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"></head><body>"
    "<h1>Лекция 1</h1><table border=1><tr><td>Ячейка таблицы</td></tr></table>"
    "<img src=\"pics/p.png\"><a id=\"next\" href=\"B.HTM\">дальше</a> <a id=\"book\" href=\"book.pdf\">книга</a>"
    "</body></html>";
const char *kPageB = "<html><body><p>Вторая страница</p></body></html>";

class Viewer : public InTempDir, public ::testing::WithParamInterface<ViewerKind> {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        if (!content::viewerAvailable(GetParam()))
            GTEST_SKIP() << "no browser engine in this build";
        writeFile(QStringLiteral("data/a.htm"), ansi(kPageA));
        writeFile(QStringLiteral("data/B.HTM"), ansi(kPageB));
        writeFile(QStringLiteral("data/book.pdf"), "%PDF-1.4\n");
        QDir().mkpath(path(QStringLiteral("data/pics")));
        QImage picture(24, 16, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(path(QStringLiteral("data/pics/p.png"))));
        content::setOutsideOpener([this](const QUrl &url) {
            outside.append(url);
            return opens;
        });
        desktop::setMessageHandler([this](QWidget *, const desktop::Message &m) {
            boxes.append(m.text);
            return desktop::MessageAnswer::Ok;
        });
        viewer = content::makeDocumentViewer(GetParam());
        viewer->widget()->resize(800, 600);
        viewer->widget()->show();
    }
    void TearDown() override
    {
        viewer.reset();
        content::setOutsideOpener({});
        desktop::setMessageHandler({});
        InTempDir::TearDown();
    }

    QUrl page(const char *relative) const { return QUrl::fromLocalFile(path(QString::fromUtf8(relative))); }

    // The text of the page in the view, once the view has it.
    QString text() const
    {
        if (auto *browser = qobject_cast<QTextBrowser *>(viewer->widget()))
            return browser->toPlainText();
#ifdef HAVE_BROWSER
        if (auto *web = qobject_cast<QWebEngineView *>(viewer->widget())) {
            // Shared: the answer may come after a wait that gave up.
            auto result = std::make_shared<std::optional<QString>>();
            web->page()->toPlainText([result](const QString &t) { *result = t; });
            if (!waitUntil([&] { return result->has_value(); }, 10000))
                return {};
            return **result;
        }
#endif
        return {};
    }

    bool waitForText(const QString &part) const
    {
        return waitUntil([&] { return text().contains(part); }, 20000);
    }

    // Clicks the link of the given id as a reader does.
    void followLink(const char *id) const
    {
        if (auto *browser = qobject_cast<QTextBrowser *>(viewer->widget())) {
            const QString href = QString::fromLatin1(qstrcmp(id, "next") == 0 ? "B.HTM" : "book.pdf");
            Q_EMIT browser->anchorClicked(QUrl(href));
            return;
        }
#ifdef HAVE_BROWSER
        if (auto *web = qobject_cast<QWebEngineView *>(viewer->widget()))
            web->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(id)));
#endif
    }

    std::unique_ptr<content::DocumentViewer> viewer;
    QList<QUrl> outside;
    bool opens = true;
    QStringList boxes;
};

} // namespace

TEST_P(Viewer, ShowsAWindows1251PageAndFollowsItsLinksInside)
{
    viewer->open(page("data/a.htm"));
    ASSERT_TRUE(waitForText(QStringLiteral("Лекция 1")));
    EXPECT_TRUE(text().contains(QStringLiteral("Ячейка таблицы")));
    // A link between the course's pages stays in the view, whatever the letter case of its name.
    followLink("next");
    ASSERT_TRUE(waitForText(QStringLiteral("Вторая страница")));
    EXPECT_EQ(viewer->page().toLocalFile().toLower(), page("data/B.HTM").toLocalFile().toLower());
    EXPECT_TRUE(outside.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Each, Viewer, ::testing::Values(ViewerKind::Browser, ViewerKind::Text),
                         [](const ::testing::TestParamInfo<ViewerKind> &info) {
                             return std::string(info.param == ViewerKind::Browser ? "Browser" : "Text");
                         });

class TextViewer : public Viewer {};

// The Qt-only viewer shows its pictures and tables itself and hands what it
// cannot show to the system; when nothing opens it, a box names the file.
TEST_P(TextViewer, PicturesInsideAndBooksOutside)
{
    viewer->open(page("data/a.htm"));
    auto *browser = qobject_cast<QTextBrowser *>(viewer->widget());
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(
        browser->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("pics/p.png"))).isNull());
    EXPECT_TRUE(browser->toHtml().contains(QStringLiteral("<table")));

    followLink("book");
    EXPECT_EQ(outside, QList<QUrl>{page("data/book.pdf")});
    viewer->open(QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(outside.size(), 2);
    EXPECT_EQ(viewer->page(), page("data/a.htm")); // the page read stays in the view
    EXPECT_TRUE(boxes.isEmpty());

    opens = false;
    viewer->open(page("data/book.pdf"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(native(path(QStringLiteral("data/book.pdf"))))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("нет программы")));
    viewer->open(page("data/gone.pdf"));
    EXPECT_EQ(boxes.last(), QStringLiteral("Файл «%1» не найден.").arg(native(path(QStringLiteral("data/gone.pdf")))));
}

INSTANTIATE_TEST_SUITE_P(Only, TextViewer, ::testing::Values(ViewerKind::Text),
                         [](const ::testing::TestParamInfo<ViewerKind> &) { return std::string("Text"); });
