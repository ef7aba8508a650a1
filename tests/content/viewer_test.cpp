// The document viewer on a small course: a Windows-1251 page with a style
// sheet as old pages wrap it, a table, a picture and links, a second page, a
// book; as shown, as a screen reader reads it, as the keyboard moves in it.
#include "content/documentviewer.h"
#include "content/textview.h"

#include "desktop/dialogs.h"
#include "support/tempdir.h"
#include "support/wait.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <memory>

#ifdef LARENDO_WITH_PDF
#include "content/pdfview.h"

#include <QPdfDocument>
#endif
#if __has_include(<QWebEngineView>)
#include <QWebEnginePage>
#include <QWebEngineView>
#define HAVE_BROWSER 1
#endif

using namespace larendo;
using content::TextView;

namespace {

const char *kTitle = "Лекция 1. Введение";
const char *kFirstParagraph = "Первый абзац лекции, достаточно длинный, чтобы на узком экране занять не одну "
                              "строку, а несколько строк подряд.";

// The style sheet in a comment, as pages made for old browsers and by word processors keep it.
const char *kPageA =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
    "<title>Лекция 1. Введение</title><style type=\"text/css\">\n<!--\n p.big { font-size: 20pt }\n-->\n</style>"
    "</head><body><p class=\"big\">Лекция 1</p>"
    "<p>Первый абзац лекции, достаточно длинный, чтобы на узком экране занять не одну строку, а несколько строк "
    "подряд.</p><table border=1><tr><td>Ячейка таблицы</td></tr></table><img src=\"Pics/P.PNG\">"
    "<p><a href=\"#part2\">к разделу 2</a> <a href=\"b.htm\">дальше</a> <a href=\"book.pdf\">книга</a> "
    "<a href=\"https://example.org/\">сайт</a></p><p><a name=\"part2\"></a>Раздел 2</p></body></html>";
const char *kPageB = "<html><body><p>Вторая страница</p></body></html>";

class Viewer : public InTempDir {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        writeFile(QStringLiteral("data/a.htm"), ansi(kPageA));
        writeFile(QStringLiteral("data/B.HTM"), ansi(kPageB));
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
        viewer = content::makeDocumentViewer();
        viewer->widget()->resize(400, 600);
        viewer->widget()->show();
        viewer->widget()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(viewer->widget()));
    }
    void TearDown() override
    {
        viewer.reset();
        content::setOutsideOpener({});
        desktop::setMessageHandler({});
        InTempDir::TearDown();
    }

    QUrl page(const char *relative) const { return QUrl::fromLocalFile(path(QString::fromUtf8(relative))); }
    // The file an address names; Windows finds it in any letter case, and leaves the name as asked.
    static QString fileOf(const QUrl &url) { return url.toLocalFile().toLower(); }
    QWidget *shown() const { return static_cast<QStackedWidget *>(viewer->widget())->currentWidget(); }
    TextView *text() const { return qobject_cast<TextView *>(shown()); }

    // A book of two pages with a title and a line of text on each.
    void writeBook(const char *relative)
    {
        QPdfWriter writer(path(QString::fromUtf8(relative)));
        writer.setTitle(QStringLiteral("Книга для чтения"));
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Liberation Serif"), 14));
        painter.drawText(QPointF(200, 400), QStringLiteral("Первая страница книги"));
        writer.newPage();
        painter.drawText(QPointF(200, 400), QStringLiteral("Вторая страница книги"));
    }

    std::unique_ptr<content::DocumentViewer> viewer;
    QList<QUrl> outside;
    bool opens = true;
    QStringList boxes;
};

} // namespace

TEST_F(Viewer, ShowsAPageAsItsAuthorMadeIt)
{
    viewer->open(page("data/a.htm"));
    ASSERT_NE(text(), nullptr);
    const QString shownText = text()->toPlainText();
    EXPECT_TRUE(shownText.startsWith(QStringLiteral("Лекция 1\n") + QString::fromUtf8(kFirstParagraph)))
        << shownText.toStdString();
    EXPECT_TRUE(shownText.contains(QStringLiteral("Ячейка таблицы")));
    EXPECT_FALSE(shownText.contains(QStringLiteral("font-size"))); // the style sheet is a style sheet
    EXPECT_EQ(text()->document()->begin().charFormat().font().pointSize(), 20);
    // The picture's name differs in letter case from the file's, as on a course made on Windows.
    EXPECT_FALSE(
        text()->document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("Pics/P.PNG"))).isNull());
    EXPECT_EQ(viewer->page(), page("data/a.htm"));
    // A page without a style of its own in a browser's font, not the windows' small one.
    viewer->open(page("data/B.HTM"));
    const QFontInfo font(QTextCursor(text()->document()).charFormat().font());
    EXPECT_EQ(font.pointSize(), 12);
    EXPECT_EQ(font.family(), QFontInfo(QFont(QStringLiteral("Times New Roman"))).family());
    EXPECT_TRUE(outside.isEmpty());
    EXPECT_TRUE(boxes.isEmpty());
}

// The focus given to the viewer is in the text, which a screen reader reads:
// named by the page's title, the whole page from its first paragraph, by the
// lines on the screen, its offsets those of the view's caret.
TEST_F(Viewer, IsReadAsOneTextNamedByItsTitle)
{
    viewer->open(page("data/a.htm"));
    viewer->widget()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), text());
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->role(), QAccessible::EditableText);
    EXPECT_TRUE(read->state().readOnly);
    EXPECT_TRUE(read->state().focused);
    EXPECT_EQ(read->text(QAccessible::Name), QString::fromUtf8(kTitle));
    QAccessibleTextInterface *t = read->textInterface();
    ASSERT_NE(t, nullptr);
    const QString all = t->text(0, t->characterCount());
    EXPECT_EQ(all.size(), text()->toPlainText().size());
    EXPECT_TRUE(all.contains(QString::fromUtf8(kFirstParagraph)));

    // The caret's offset is the text's: past the table and the picture too.
    const int cell = int(all.indexOf(QStringLiteral("Ячейка")));
    t->setCursorPosition(cell);
    EXPECT_EQ(text()->textCursor().block().text(), QStringLiteral("Ячейка таблицы"));
    EXPECT_EQ(t->offsetAtPoint(t->characterRect(cell + 2).center()), cell + 2);

    // A line is one on the screen; a paragraph the whole of it, with its break.
    const int first = int(all.indexOf(QString::fromUtf8(kFirstParagraph)));
    int start = 0, end = 0;
    const QString line = t->textAtOffset(first + 3, QAccessible::LineBoundary, &start, &end);
    EXPECT_EQ(start, first);
    EXPECT_TRUE(QString::fromUtf8(kFirstParagraph).startsWith(line)) << line.toStdString();
    EXPECT_LT(line.size(), QString::fromUtf8(kFirstParagraph).size());
    const QString next = t->textAfterOffset(first + 3, QAccessible::LineBoundary, &start, &end);
    EXPECT_EQ(start, first + line.size());
    EXPECT_TRUE(QString::fromUtf8(kFirstParagraph).mid(line.size()).startsWith(next)) << next.toStdString();
    EXPECT_EQ(t->textAtOffset(first + 3, QAccessible::ParagraphBoundary, &start, &end),
              QString::fromUtf8(kFirstParagraph) + u'\n');
    EXPECT_EQ(t->textBeforeOffset(0, QAccessible::LineBoundary, &start, &end), QString());

    // Another page renames it.
    viewer->open(page("data/B.HTM"));
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("B.HTM"));
}

// Tab goes from link to link; Enter follows the one reached, found whatever
// its letter case; a link within the page brings the caret to its place;
// what the view does not show goes to the system's programs.
TEST_F(Viewer, TheKeyboardReachesAndFollowsTheLinks)
{
    viewer->open(page("data/a.htm"));
    viewer->widget()->setFocus();
    const auto tab = [&] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        return text()->textCursor().selectedText();
    };
    EXPECT_EQ(tab(), QStringLiteral("к разделу 2"));
    EXPECT_EQ(tab(), QStringLiteral("дальше"));
    EXPECT_EQ(tab(), QStringLiteral("книга"));
    QTest::keyClick(text(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(text()->textCursor().selectedText(), QStringLiteral("дальше"));

    QTest::keyClick(text(), Qt::Key_Backtab);
    QTest::keyClick(text(), Qt::Key_Return);
    EXPECT_EQ(text()->textCursor().block().text(), QStringLiteral("Раздел 2"));

    text()->moveCursor(QTextCursor::Start);
    tab();
    tab();
    QTest::keyClick(text(), Qt::Key_Return);
    EXPECT_EQ(fileOf(viewer->page()), fileOf(page("data/B.HTM")));
    EXPECT_EQ(text()->toPlainText(), QStringLiteral("Вторая страница"));
    EXPECT_EQ(QApplication::focusWidget(), text());

    viewer->open(QUrl(QStringLiteral("https://example.org/")));
    EXPECT_EQ(outside, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
    EXPECT_EQ(fileOf(viewer->page()), fileOf(page("data/B.HTM"))); // the page read stays in the view
    EXPECT_TRUE(boxes.isEmpty());
}

// In the window where the build has Qt PDF, by the system's PDF program elsewhere.
TEST_F(Viewer, ShowsABook)
{
    writeBook("data/book.pdf");
    viewer->widget()->setFocus();
    viewer->open(page("data/BOOK.pdf"));
    if (!content::showsPdfInside()) {
        ASSERT_EQ(outside.size(), 1);
        EXPECT_EQ(fileOf(outside[0]), fileOf(page("data/book.pdf")));
        return;
    }
#ifdef LARENDO_WITH_PDF
    auto *book = qobject_cast<content::PdfView *>(shown());
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(viewer->page(), page("data/book.pdf"));
    EXPECT_EQ(book->document()->pageCount(), 2);
    EXPECT_EQ(QApplication::focusWidget(), book);
    QAccessibleInterface *read = QAccessible::queryAccessibleInterface(book);
    EXPECT_EQ(read->text(QAccessible::Name), QStringLiteral("Книга для чтения"));
    const QString all = read->textInterface()->text(0, read->textInterface()->characterCount());
    EXPECT_TRUE(all.contains(QStringLiteral("Первая страница книги"))) << all.toStdString();
    EXPECT_GT(all.indexOf(QStringLiteral("Вторая страница книги")), all.indexOf(QStringLiteral("Первая")));
    // Back to a page: the text has the focus again.
    viewer->open(page("data/a.htm"));
    EXPECT_EQ(QApplication::focusWidget(), text());
    EXPECT_TRUE(outside.isEmpty());
#endif
}

// What nothing opens is named in a box: a file that is not there, a book no program reads.
TEST_F(Viewer, SaysWhatItCannotOpen)
{
    writeFile(QStringLiteral("data/broken.pdf"), "%PDF-1.4\n");
    opens = false;
    viewer->open(page("data/broken.pdf"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(native(path(QStringLiteral("data/broken.pdf"))))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("нет программы")));
    viewer->open(page("data/gone.pdf"));
    EXPECT_EQ(boxes.last(), QStringLiteral("Файл «%1» не найден.").arg(native(path(QStringLiteral("data/gone.pdf")))));
    viewer->open(page("data/gone.htm"));
    EXPECT_TRUE(text()->toPlainText().contains(QStringLiteral("не найден"))) << text()->toPlainText().toStdString();
}

// Only a page that needs a browser goes to the engine, where the build has one.
TEST_F(Viewer, ShowsInTheBrowserOnlyWhatNeedsOne)
{
    if (!content::hasBrowser())
        GTEST_SKIP() << "no browser engine in this build";
    writeFile(QStringLiteral("data/s.htm"), "<html><body><p id=p></p><script>p.textContent = 'script ran'</script>");
    viewer->open(page("data/a.htm"));
    EXPECT_FALSE(viewer->drawsThroughGl());
    viewer->open(page("data/s.htm"));
#ifdef HAVE_BROWSER
    auto *web = qobject_cast<QWebEngineView *>(shown());
    ASSERT_NE(web, nullptr);
    // Shared: an answer may come after a wait that gave up.
    auto seen = std::make_shared<QString>();
    EXPECT_TRUE(waitUntil(
        [&] {
            web->page()->toPlainText([seen](const QString &t) { *seen = t; });
            return seen->contains(QStringLiteral("script ran"));
        },
        20000));
#endif
    EXPECT_TRUE(viewer->drawsThroughGl());
    viewer->open(page("data/a.htm"));
    EXPECT_NE(text(), nullptr);
}

TEST(PageText, DecodesAndUnwrapsStyleSheets)
{
    const struct {
        const char *name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"windows-1251 by default", ansi("<p>Текст</p>"), QStringLiteral("<p>Текст</p>")},
        {"utf-8 declared", "<meta charset=\"UTF-8\"><p>\xD0\xA2</p>",
         QStringLiteral("<meta charset=\"UTF-8\"><p>Т</p>")},
        {"utf-8 mark", "\xEF\xBB\xBF<p>\xD0\xA2</p>", QStringLiteral("<p>Т</p>")},
        {"style sheet in a comment", "<STYLE type=text/css>\r\n<!--\r\np {color: red}\r\n-->\r\n</STYLE>",
         QStringLiteral("<STYLE type=text/css>\r\np {color: red}\r\n</STYLE>")},
        {"other comments stay", "<!-- note --><style>p {}</style>", QStringLiteral("<!-- note --><style>p {}</style>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(content::pageText(c.bytes).toStdString(), c.expected.toStdString());
    }
}

TEST(PageText, NeedsABrowserForScriptsFramesAndObjects)
{
    const struct {
        const char *page;
        bool needs;
    } cases[] = {
        {"<p>Лекция: <b>текст</b>, <table><tr><td>таблица</td></tr></table><img src=a.gif>", false},
        {"<p>о скриптах (script) и фреймах</p>", false},
        {"<!--[if gte mso 9]><object classid=x></object><![endif]--><p>текст</p>", false}, // a comment
        {"<script type=text/javascript>document.write('x')</script>", true},
        {"<SCRIPT LANGUAGE=JavaScript>", true},
        {"<frameset cols=\"20%,*\"><frame src=a.htm></frameset>", true},
        {"<iframe src=a.htm></iframe>", true},
        {"<object data=a.swf></object>", true},
        {"<embed src=a.swf>", true},
        {"< applet code=A.class>", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(content::needsBrowser(QString::fromUtf8(c.page)), c.needs);
    }
}
