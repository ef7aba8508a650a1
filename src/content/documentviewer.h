#pragma once
// Where the course's pages and books are shown, the same on every system:
// pages in a text view a screen reader reads (textview.h), PDF books in a PDF
// view where the build has Qt PDF (pdfview.h), and what neither shows (PDF
// books elsewhere, web addresses) by the system's own program. A build with
// the browser engine (LARENDO_BROWSER) shows in it the pages that need a
// browser: scripts, frames, embedded objects.
#include <QUrl>

#include <functional>
#include <memory>

class QWidget;

namespace larendo::content {

class DocumentViewer {
public:
    virtual ~DocumentViewer() = default;
    // The view to put into a window; owned by the viewer until a window takes it.
    // It hands its keyboard focus to the document shown.
    virtual QWidget *widget() = 0;
    // Shows a course page or book, or hands a document the view cannot show to the system.
    virtual void open(const QUrl &url) = 0;
    // The document last shown in the view (empty before the first).
    virtual QUrl page() const = 0;
    // Forgets the pages read, so the next reader cannot go back to them.
    virtual void clearHistory() = 0;
    // Whether the view draws through GL: once the browser engine has shown a page.
    virtual bool drawsThroughGl() const { return false; }
};

std::unique_ptr<DocumentViewer> makeDocumentViewer();

// Whether this build shows PDF books in the window.
bool showsPdfInside();
// Whether this build has the browser engine for the pages that need one, and it loads.
bool hasBrowser();

// Opens what the viewer does not show (a web address, a PDF book without the
// PDF view) with the system's program for it; false when nothing opened it.
// Replaceable for tests.
using OutsideOpener = std::function<bool(const QUrl &url)>;
void setOutsideOpener(OutsideOpener opener); // empty restores the system's handler

// The Russian text of the box shown when nothing opens a document.
QString notOpenedMessage(const QUrl &url);

} // namespace larendo::content
