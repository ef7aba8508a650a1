#include "contentview.h"

#include "content/contenttable.h"
#include "content/documentviewer.h"
#include "desktop/controls.h"
#include "desktop/look.h"

#include <QUrl>
#include <QVBoxLayout>

#include <utility>

using namespace larendo;

namespace larendo::shell {

ContentView::ContentView(platform::Course course, QWidget *parent) : QFrame(parent), course_(std::move(course))
{
    desktop::setPanelLook(this, "Panel1", desktop::colors::BtnFace);
    (new QVBoxLayout(this))->setContentsMargins(2, 2, 2, 2);
    // The viewer is made when its view first comes in front (placeBrowser), not
    // while only the title screen or the sign-in view is seen. Afterwards it may
    // leave the window, hidden and without a parent; its page loads all the same.
    navigator_ = [this](const QUrl &url) {
        if (documents_)
            documents_->open(url);
        else
            pending_ = url;
    };
}

ContentView::~ContentView()
{
    if (browser_ && !browser_->parent()) // out of the window: nobody else owns it
        delete browser_;
}

void ContentView::makeBrowser()
{
    documents_ = content::makeDocumentViewer().release();
    browser_ = documents_->widget();
    browser_->setObjectName(QStringLiteral("WebBrowser1"));
    if (!pending_.isEmpty())
        documents_->open(std::exchange(pending_, QUrl()));
}

void ContentView::openDocument(const char *target)
{
    navigator_(QUrl::fromLocalFile(content::documentPath(course_, target)));
}

void ContentView::showStartPage() { openDocument(content::kStartPage); }

void ContentView::clearHistory()
{
    if (documents_)
        documents_->clearHistory();
}

// The browser engine draws through GL: while it is in the window, every
// repaint of the window, a text cursor's blink included, is composed through
// GL, in software on most classroom computers. So once it has shown a page,
// the viewer is out of the window while a view with a text cursor is in front;
// the window then takes a new native window that draws plainly again
// (browserTakenOut). Without it the viewer stays.
void ContentView::placeBrowser(bool inWindow)
{
    if (browserInWindow() == inWindow || (!browser_ && !inWindow))
        return;
    if (inWindow) {
        if (!browser_)
            makeBrowser();
        layout()->addWidget(browser_);
        browser_->show();
        return;
    }
    if (!documents_->drawsThroughGl())
        return;
    layout()->removeWidget(browser_);
    browser_->setParent(nullptr);
    Q_EMIT browserTakenOut();
}

} // namespace larendo::shell
