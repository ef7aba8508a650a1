#pragma once
// The content view: the course's pages and books in the document viewer.
#include "platform/course.h"

#include <QFrame>
#include <QUrl>

#include <functional>

namespace larendo::content {
class DocumentViewer;
}

namespace larendo::shell {

class ContentView : public QFrame {
    Q_OBJECT
public:
    explicit ContentView(larendo::platform::Course course, QWidget *parent = nullptr);
    ~ContentView() override;

    // The viewer fits any window.
    QSize minimumSizeHint() const override { return {0, 0}; }

    // The page of a content-table target ("\data\help\sod.htm" ...); the start page.
    void openDocument(const char *target);
    void showStartPage();
    // Nothing of the last reader's pages stays to go back to.
    void clearHistory();
    // Whether the document viewer is in the window; see placeBrowser. The
    // first time it comes in, the viewer is made and opens the page asked for
    // last. It leaves only once the browser engine has shown a page.
    void placeBrowser(bool inWindow);
    bool browserInWindow() const { return browser_ && browser_->parentWidget() == this; }

    // Both nullptr until the viewer is first in the window.
    QWidget *browser() const { return browser_; }
    larendo::content::DocumentViewer *documents() const { return documents_; }
    // How an address reaches the viewer; tests record it instead of loading it.
    void setNavigator(std::function<void(const QUrl &)> navigator) { navigator_ = std::move(navigator); }

Q_SIGNALS:
    // The viewer left the window, whose native window still composes through GL.
    void browserTakenOut();

private:
    void makeBrowser();

    larendo::platform::Course course_;
    larendo::content::DocumentViewer *documents_ = nullptr; // owned by its widget, browser_
    QWidget *browser_ = nullptr;
    std::function<void(const QUrl &)> navigator_;
    QUrl pending_; // asked for before the browser was made
};

} // namespace larendo::shell
