#pragma once
#include <QAbstractScrollArea>
#include <QStringList>
#include <QTextLayout>

namespace larendo::desktop {

// A read-only text of many lines, wrapped at the view's width, that lays out
// and paints only the lines in sight: a log of a hundred thousand lines shows
// at once. A caret moves by the arrow keys, Home/End, Page Up/Down and
// Ctrl+Home/End, and the view follows it; Shift extends a selection. The wheel
// and the scroll bar (shown when the text is longer than the view) scroll it.
// Text is selected with the mouse or Ctrl+A and copied with Ctrl+C or the
// context menu. Assistive technology reads it through the text interface:
// the line at the caret, and the whole text.
class LogView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LogView(QWidget *parent = nullptr);

    void setLines(QStringList lines);
    const QStringList &lines() const { return lines_; }
    QString text() const { return lines_.join(u'\n'); }

    // Rows that line takes at the present width.
    int rowCount(qsizetype line) const;
    // The first line in sight, and the last whose first row is in sight.
    qsizetype firstLineInSight() const { return top_.line; }
    qsizetype lastLineInSight() const;
    qsizetype caretLine() const { return caret_.line; }

    QString selectedText() const;
    void selectAll();
    void copy() const;

    // The text as one string of lines joined by "\n", by offsets into it.
    int characterCount() const;
    QString textBetween(int start, int end) const;
    int caretOffset() const { return offsetOf(caret_); }
    void setCaretOffset(int offset, bool keepAnchor = false);
    int anchorOffset() const { return offsetOf(anchor_); }
    // The line that holds offset: its first offset and the offset after its text.
    qsizetype lineAtOffset(int offset, int *start, int *end) const;
    QRect characterRect(int offset) const; // in the view's coordinates; empty when out of sight
    int offsetAt(QPoint viewportPoint) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int, int) override {}

private:
    struct Row {
        qsizetype line = 0;
        int row = 0;
        auto operator<=>(const Row &) const = default;
    };
    struct Spot {
        qsizetype line = 0;
        int column = 0;
        auto operator<=>(const Spot &) const = default;
    };

    void layOut(qsizetype line, QTextLayout &layout) const;
    qreal rowHeight() const;
    int rowsInSight() const;
    Row topShowingEndOf(qsizetype line) const; // the top that puts the line's last row at the bottom
    Row lastTop() const { return topShowingEndOf(lines_.size() - 1); }
    void scrollRows(qsizetype rows);
    void scrollTo(Row top);
    void syncScrollBar();
    void moveCaret(Spot to, bool keepAnchor);
    Spot spotAt(QPoint point) const;
    int offsetOf(Spot spot) const;
    Spot spotOf(int offset) const;

    QStringList lines_;
    QList<int> lineStarts_; // offset of each line's first character in the joined text
    Row top_;
    Spot anchor_, caret_;
};

} // namespace larendo::desktop
