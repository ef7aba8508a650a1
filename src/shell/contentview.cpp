#include "contentview.h"

#include "content/contenttable.h"
#include "content/documentviewer.h"
#include "desktop/controls.h"
#include "desktop/look.h"

#include <QUrl>
#include <QVBoxLayout>

using namespace larendo;

ContentView::ContentView(platform::Course course, QWidget *parent) : QFrame(parent), course_(std::move(course))
{
    desktop::setPanelLook(this, "Panel1", desktop::colors::BtnFace);
    (new QVBoxLayout(this))->setContentsMargins(2, 2, 2, 2);
    // The browser stays out of the window, hidden and without a parent, until its
    // view comes in front (placeBrowser); its page loads all the same.
    documents_ = content::makeDocumentViewer().release();
    browser_ = documents_->widget();
    browser_->setObjectName(QStringLiteral("WebBrowser1"));
    navigator_ = [this](const QUrl &url) { documents_->open(url); };
}

ContentView::~ContentView()
{
    if (!browser_->parent()) // out of the window: nobody else owns it
        delete browser_;
}

void ContentView::openDocument(const char *target)
{
    navigator_(QUrl::fromLocalFile(content::documentPath(course_, target)));
}

void ContentView::showStartPage() { openDocument(content::kStartPage); }

void ContentView::clearHistory() { documents_->clearHistory(); }

// The browser is drawn through GL: while it is in the window, every repaint of
// the window, a text cursor's blink included, is composed through GL, in software
// on most classroom computers. So it is out of the window while a view with a
// text cursor is in front; the window then takes a new native window that draws
// plainly again (browserTakenOut).
void ContentView::placeBrowser(bool inWindow)
{
    if ((browser_->parentWidget() == this) == inWindow)
        return;
    if (inWindow) {
        layout()->addWidget(browser_);
        browser_->show();
        return;
    }
    layout()->removeWidget(browser_);
    browser_->setParent(nullptr);
    Q_EMIT browserTakenOut();
}
