#pragma once
// A PDF book in the window (Qt PDF): its pages one under another, as wide as
// the view, scrolled by the keyboard and the wheel; read by a screen reader as
// one text, the pages' own, named by the book's title.
#include <QPdfView>
#include <QUrl>

class QPdfDocument;

namespace larendo::content {

class PdfView : public QPdfView {
    Q_OBJECT
public:
    explicit PdfView(QWidget *parent = nullptr);
    ~PdfView() override;

    // Shows the book; false when it is not a PDF document this view can read.
    bool showBook(const QUrl &book);
    QUrl book() const { return book_; }

    // The text of every page, a blank line between pages (read once, when first asked).
    const QString &text() const;
    // The page that holds that offset of text(), brought into sight.
    void showPageOf(int offset);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPdfDocument *pdf_;
    QUrl book_;
    mutable QString text_;
    mutable QList<int> pageStarts_; // offset of each page's first character in text_
};

} // namespace larendo::content
