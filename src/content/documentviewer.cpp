#include "documentviewer.h"

#include "desktop/dialogs.h"
#include "platform/system.h"
#include "textview.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>

#ifdef LARENDO_WITH_PDF
#include "pdfview.h"
#endif

#ifdef LARENDO_WITH_BROWSER
#include <QFile>
#include <QLibrary>
#include <QOpenGLContext>

// Qt's GL context that every other one shares, exported by QtGui. The
// browser engine draws through it; Qt makes it with the application object
// when asked beforehand, a cost every start would pay. It is made here, before
// the engine's first page is shown, as Qt would.
QOpenGLContext *qt_gl_global_share_context();
void qt_gl_set_global_share_context(QOpenGLContext *context);
#endif

namespace larendo::content {

namespace {

#ifdef LARENDO_WITH_BROWSER
void makeSharedGlContext()
{
    if (qt_gl_global_share_context())
        return;
    // Kept even when it cannot be made (no GL at all, as offscreen): as Qt's
    // own, it then tells the engine to draw without GL.
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
    QObject::connect(context, &QObject::destroyed, [] { qt_gl_set_global_share_context(nullptr); });
}

// The browser module's entry, loaded once (browserviewer.cpp); nullptr when the
// module is missing or broken: every page is then shown as text.
using MakeBrowser = DocumentViewer *(*)();
MakeBrowser browserMaker()
{
    static const MakeBrowser make = []() -> MakeBrowser {
        makeSharedGlContext();
        QLibrary module(QCoreApplication::applicationDirPath()
                        + QStringLiteral("/" LARENDO_BROWSER_DIR "/larendo_browser"));
        const auto entry = reinterpret_cast<MakeBrowser>(module.resolve("larendo_make_browser_viewer"));
        if (!entry)
            qWarning("larendo: %s", qPrintable(module.errorString()));
        return entry; // a QLibrary leaves its library loaded
    }();
    return make;
}

bool pageNeedsBrowser(const QUrl &page)
{
    QFile file(page.toLocalFile());
    return file.open(QIODevice::ReadOnly) && needsBrowser(pageText(file.readAll()));
}
#endif

OutsideOpener outsideOpener;

// A file of a type no program is registered for is not handed over: Windows
// would offer a program picker, and Wine a stand-in that shows nothing at
// all; the caller's box says what is missing instead.
bool openOutside(const QUrl &url)
{
    if (outsideOpener)
        return outsideOpener(url);
    if (url.isLocalFile() && !platform::hasProgramToOpen(url.toLocalFile()))
        return false;
    return QDesktopServices::openUrl(url);
}

QString suffixOf(const QUrl &url)
{
    return url.isLocalFile() ? QFileInfo(url.toLocalFile()).suffix().toLower() : QString();
}

// The documents shown in the window, one view for each kind, made when first
// needed; the view in front has the keyboard focus the viewer is given.
class Viewer final : public QStackedWidget, public DocumentViewer {
public:
    Viewer() : text_(new TextView)
    {
        addWidget(text_);
        setFocusProxy(text_);
        connect(text_, &TextView::linkFollowed, this, [this](const QUrl &target) { open(target); });
    }

    QWidget *widget() override { return this; }

    void open(const QUrl &requested) override
    {
        const QUrl url = resolvedIgnoringCase(requested);
        const QString suffix = suffixOf(url);
        if (suffix == u"htm" || suffix == u"html")
            showPage(url);
        else if (suffix == u"pdf" && showBook(url))
            return;
        else if (!openOutside(url))
            desktop::showBox(this, desktop::MessageKind::Warning, notOpenedMessage(url));
    }

    QUrl page() const override
    {
#ifdef LARENDO_WITH_PDF
        if (pdf_ && currentWidget() == pdf_)
            return pdf_->book();
#endif
        if (browser_ && currentWidget() == browser_->widget())
            return browser_->page();
        return text_->source();
    }

    void clearHistory() override
    {
        text_->clearHistory();
        if (browser_)
            browser_->clearHistory();
    }

    bool drawsThroughGl() const override { return browser_ != nullptr; }

private:
    void showPage(const QUrl &page)
    {
#ifdef LARENDO_WITH_BROWSER
        if (pageNeedsBrowser(page) && hasBrowser()) {
            if (!browser_) {
                browser_ = browserMaker()();
                addWidget(browser_->widget());
            }
            browser_->open(page);
            bringToFront(browser_->widget());
            return;
        }
#endif
        text_->showPage(page);
        bringToFront(text_);
    }

    // False when the book is for the system's program.
    bool showBook(const QUrl &book)
    {
#ifdef LARENDO_WITH_PDF
        if (!pdf_) {
            pdf_ = new PdfView;
            addWidget(pdf_);
        }
        if (pdf_->showBook(book)) {
            bringToFront(pdf_);
            return true;
        }
#else
        Q_UNUSED(book);
#endif
        return false;
    }

    void bringToFront(QWidget *view)
    {
        const bool focused = hasFocus() || isAncestorOf(QApplication::focusWidget());
        setCurrentWidget(view);
        setFocusProxy(view);
        if (focused)
            view->setFocus(Qt::OtherFocusReason);
    }

    TextView *text_;
#ifdef LARENDO_WITH_PDF
    PdfView *pdf_ = nullptr;
#endif
    DocumentViewer *browser_ = nullptr; // owned by its widget, in the stack
};

} // namespace

QString notOpenedMessage(const QUrl &url)
{
    const QString name = url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : url.toString();
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return QStringLiteral("Файл «%1» не найден.").arg(name);
    return QStringLiteral("Не удалось открыть «%1»: на этом компьютере нет программы, которая открывает такие "
                          "файлы.")
        .arg(name);
}

void setOutsideOpener(OutsideOpener opener) { outsideOpener = std::move(opener); }

bool showsPdfInside()
{
#ifdef LARENDO_WITH_PDF
    return true;
#else
    return false;
#endif
}

bool hasBrowser()
{
#ifdef LARENDO_WITH_BROWSER
    return browserMaker() != nullptr;
#else
    return false;
#endif
}

std::unique_ptr<DocumentViewer> makeDocumentViewer() { return std::make_unique<Viewer>(); }

} // namespace larendo::content
