#include "documentviewer.h"

#include "desktop/dialogs.h"
#include "platform/codec.h"
#include "platform/system.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextBrowser>

namespace larendo::content {

#ifdef LARENDO_WITH_BROWSER
std::unique_ptr<DocumentViewer> makeBrowserViewer(); // browserviewer.cpp
#endif

namespace {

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
    if (kind == ViewerKind::Browser)
        return makeBrowserViewer();
#else
    Q_UNUSED(kind);
#endif
    return std::make_unique<TextViewer>();
}

} // namespace larendo::content
