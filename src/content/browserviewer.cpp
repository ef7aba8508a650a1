// The embedded browser: course pages and PDF books inside the window.
#include "documentviewer.h"

#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace larendo::content {

namespace {

class BrowserViewer final : public QWebEngineView, public DocumentViewer {
public:
    BrowserViewer()
    {
        settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
        settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    }

    QWidget *widget() override { return this; }
    void open(const QUrl &url) override { load(url); }
    QUrl page() const override { return QWebEngineView::page()->requestedUrl(); }
    void clearHistory() override { history()->clear(); }
};

} // namespace

std::unique_ptr<DocumentViewer> makeBrowserViewer() { return std::make_unique<BrowserViewer>(); }

} // namespace larendo::content
