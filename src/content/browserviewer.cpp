// The browser engine, for the pages that need a browser (scripts, frames,
// embedded objects). A module of its own, loaded when the first such page is
// shown (documentviewer.cpp); built with LARENDO_BROWSER.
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

} // namespace larendo::content

// The module's one entry (documentviewer.cpp loads it); owned by the caller.
extern "C" Q_DECL_EXPORT larendo::content::DocumentViewer *larendo_make_browser_viewer()
{
    return new larendo::content::BrowserViewer;
}
