/*
 * Shows a PDF book through Qt PDF and gives screen readers its text through an accessible
 * interface of its own. The constructor installs the accessibility factory, and the factory builds
 * a PdfViewAccessible for each PdfView it is asked about. showBook loads the file and drops the
 * cached text and page offsets. text() rebuilds both when it is next called. The accessible caret
 * is an offset into that text, and moving it scrolls the view to the caret's page through
 * showPageOf.
 */
#include "pdfview.h"

#include "desktop/readonlytextaccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QScrollBar>

#include <algorithm>

namespace larendo::content {

namespace {

// The book as assistive technology sees it: its pages' text, read-only, with
// a caret of its own; moving the caret brings its page into sight.
class PdfViewAccessible : public desktop::ReadOnlyTextAccessible {
public:
    explicit PdfViewAccessible(PdfView *view) : ReadOnlyTextAccessible(view) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = ReadOnlyTextAccessible::state();
        s.selectableText = false; // a book's text is read, not selected
        return s;
    }

    // No selection is ever reported, and requests to make one are ignored, as selectableText being
    // false says.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return caret_; }
    void setCursorPosition(int position) override
    {
        // characterCount builds text(), and with it pageStarts_, before showPageOf searches them;
        // an offset equal to the length lands on the last page.
        caret_ = std::clamp(position, 0, characterCount());
        view()->showPageOf(caret_);
        // The caret belongs to this object, not the view, so this event is what tells assistive
        // technology that it moved.
        QAccessibleTextCursorEvent moved(view(), caret_);
        QAccessible::updateAccessibility(&moved);
    }
    QString text(int start, int end) const override { return view()->text().mid(start, std::max(0, end - start)); }
    int characterCount() const override { return int(view()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int start, int) override { setCursorPosition(start); }
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    PdfView *view() const { return static_cast<PdfView *>(widget()); }
    int caret_ = 0;
};

QAccessibleInterface *pdfViewAccessible(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<PdfView *>(object))
        return new PdfViewAccessible(view);
    return nullptr;
}

} // namespace

PdfView::PdfView(QWidget *parent) : QPdfView(parent), pdf_(new QPdfDocument(this))
{
    // The function-local static installs the factory only once, however many views are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(pdfViewAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setPageMode(PageMode::MultiPage);
    setZoomMode(ZoomMode::FitToWidth);
    setDocument(pdf_);
}

// The book goes while the view is whole: closing it tells the view.
PdfView::~PdfView() { delete pdf_; }

bool PdfView::showBook(const QUrl &book)
{
    // A book with no pages counts as unreadable, so the viewer hands it to the system's program
    // instead.
    if (pdf_->load(book.toLocalFile()) != QPdfDocument::Error::None || pdf_->pageCount() == 0)
        return false;
    book_ = book;
    // Emptying the cache makes text() read the new book's pages when it is next asked.
    text_.clear();
    pageStarts_.clear();
    verticalScrollBar()->setValue(0);
    const QString title = pdf_->metaData(QPdfDocument::MetaDataField::Title).toString().simplified();
    setAccessibleName(title.isEmpty() ? QFileInfo(book.toLocalFile()).fileName() : title);
    return true;
}

const QString &PdfView::text() const
{
    if (text_.isEmpty() && pdf_->pageCount() > 0) {
        for (int page = 0; page < pdf_->pageCount(); ++page) {
            if (page > 0)
                text_ += QStringLiteral("\n\n");
            // For example, pages with the texts "ab" and "c" give text_ "ab\n\nc" and pageStarts_
            // {0, 4}.
            pageStarts_.append(int(text_.size()));
            QString pageText = pdf_->getAllText(page).text();
            pageText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
            text_ += pageText;
        }
    }
    return text_;
}

void PdfView::showPageOf(int offset)
{
    // upper_bound finds the first page that starts after offset, and the page before it holds
    // offset. With starts {0, 4}, offset 3 (in the separator) gives page 0 and offset 4 gives page
    // 1.
    const auto after = std::upper_bound(pageStarts_.cbegin(), pageStarts_.cend(), offset);
    const int page = std::max(0, int(after - pageStarts_.cbegin()) - 1);
    pageNavigator()->jump(page, {}, 0);
}

// Home and End, with or without Ctrl, go to the book's beginning and end.
void PdfView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        verticalScrollBar()->triggerAction(event->key() == Qt::Key_Home ? QScrollBar::SliderToMinimum
                                                                        : QScrollBar::SliderToMaximum);
        return;
    }
    QPdfView::keyPressEvent(event);
}

} // namespace larendo::content
