#pragma once
// Where the course's pages and books are shown. One interface, two viewers:
// the embedded browser (pages and PDF books inside the window) and a Qt-only
// viewer for systems without the browser engine (pages in a text browser,
// PDF books and anything else by the system's own program).
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace larendo::content {

class DocumentViewer {
public:
    virtual ~DocumentViewer() = default;
    // The view to put into a window; owned by the viewer until a window takes it.
    virtual QWidget *widget() = 0;
    // Shows a course page, or hands a document the view cannot show to the system.
    virtual void open(const QUrl &url) = 0;
    // The page last opened in the view (empty before the first).
    virtual QUrl page() const = 0;
    // Forgets the pages read, so the next reader cannot go back to them.
    virtual void clearHistory() = 0;
};

enum class ViewerKind { Browser, Text };

// The viewer this build shows documents in.
ViewerKind defaultViewerKind();
// Browser is only there when the build has the browser engine.
bool viewerAvailable(ViewerKind kind);
std::unique_ptr<DocumentViewer> makeDocumentViewer(ViewerKind kind = defaultViewerKind());

// Opens what the Qt-only viewer does not show (a PDF, a web address) with the
// system's program for it; false when nothing opened it. Replaceable for tests.
using OutsideOpener = std::function<bool(const QUrl &url)>;
void setOutsideOpener(OutsideOpener opener); // empty restores the system's handler

// The Russian text of the box shown when nothing opens a document.
QString notOpenedMessage(const QUrl &url);

} // namespace larendo::content
