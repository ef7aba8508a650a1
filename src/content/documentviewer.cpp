#include "documentviewer.h"

#include "desktop/dialogs.h"
#include "platform/codec.h"
#include "platform/system.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBrowser>

#ifdef LARENDO_WITH_BROWSER
#include <QLibrary>
#include <QOpenGLContext>

// Qt's GL context that every other one shares, exported by QtGui. The
// browser engine draws through it; Qt makes it with the application object
// when asked beforehand, a cost every start would pay. It is made here, before
// the first page is shown, as Qt would.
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
// module is missing or broken: pages are then shown by the Qt-only viewer.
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

bool isCoursePage(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return suffix == u"htm" || suffix == u"html";
}

// The course's pages are Windows-1251, as their meta tags say; a page that
// declares UTF-8 is read as UTF-8.
QString decodePage(const QByteArray &bytes)
{
    static const QRegularExpression utf8(QStringLiteral("charset\\s*=\\s*[\"']?utf-8"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (utf8.match(QString::fromLatin1(bytes.left(2048))).hasMatch())
        return QString::fromUtf8(bytes);
    return platform::fromAnsi(bytes);
}

// Course pages inside the view; links to other documents and to the web go
// to the system's programs.
class TextViewer final : public QTextBrowser, public DocumentViewer {
public:
    TextViewer()
    {
        setOpenLinks(false);
        connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) { follow(link); });
    }

    QWidget *widget() override { return this; }

    void open(const QUrl &url) override
    {
        if (isCoursePage(url))
            setSource(url, QTextDocument::HtmlResource);
        else if (!openOutside(url))
            desktop::showBox(this, desktop::MessageKind::Warning, notOpenedMessage(url));
    }

    QUrl page() const override { return source(); }

    void clearHistory() override { QTextBrowser::clearHistory(); }

    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type != QTextDocument::HtmlResource || !name.isLocalFile())
            return QTextBrowser::loadResource(type, name);
        QFile file(name.toLocalFile());
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<p>Файл «%1» не найден.</p>")
                .arg(QDir::toNativeSeparators(name.toLocalFile()).toHtmlEscaped());
        return decodePage(file.readAll());
    }

private:
    void follow(const QUrl &link)
    {
        const QUrl target = source().resolved(link);
        if (target.adjusted(QUrl::RemoveFragment) == source().adjusted(QUrl::RemoveFragment) && target.hasFragment()) {
            scrollToAnchor(target.fragment());
            return;
        }
        open(target);
    }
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

ViewerKind defaultViewerKind()
{
#if defined(LARENDO_WITH_BROWSER) && !defined(LARENDO_TEXT_VIEWER)
    return ViewerKind::Browser;
#else
    return ViewerKind::Text;
#endif
}

bool viewerAvailable(ViewerKind kind)
{
#ifdef LARENDO_WITH_BROWSER
    Q_UNUSED(kind);
    return true;
#else
    return kind == ViewerKind::Text;
#endif
}

std::unique_ptr<DocumentViewer> makeDocumentViewer(ViewerKind kind)
{
#ifdef LARENDO_WITH_BROWSER
    if (kind == ViewerKind::Browser) {
        if (const MakeBrowser make = browserMaker())
            return std::unique_ptr<DocumentViewer>(make());
    }
#else
    Q_UNUSED(kind);
#endif
    return std::make_unique<TextViewer>();
}

} // namespace larendo::content
