/*
 * Shows a read-only log as a list of lines, each wrapped at the viewport's width, with a caret, a
 * selection, copying and keyboard and mouse movement. The view's position is top_, a line and a
 * row within it. The caret and the anchor are Spots, a line and a column. lineStarts_ maps these
 * to the flat character offsets that the accessibility interface speaks in, counting one break
 * character between lines. Lines are laid out afresh each time their rows are needed, and nothing
 * is cached between calls. The accessible interface turns each offset-based request into calls on
 * the view's own methods.
 */
#include "logview.h"

#include "readonlytextaccessible.h"

#include "look.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <climits>

namespace larendo::desktop {

namespace {
// The margin round the text, as Qt's text boxes keep it.
constexpr int kTextMargin = 4;

// The view as assistive technology sees it: a read-only text of many lines
// with its caret and selection, read a line or a range at a time, so that a
// long log is never copied whole unless asked for.
class LogViewAccessible : public ReadOnlyTextAccessible {
public:
    explicit LogViewAccessible(LogView *view) : ReadOnlyTextAccessible(view) {}

    // Only selection 0 exists, and only while anchor and caret differ. It runs from the lower of
    // their offsets to the higher.
    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1) {
            *start = std::min(view()->anchorOffset(), view()->caretOffset());
            *end = std::max(view()->anchorOffset(), view()->caretOffset());
        }
    }
    int selectionCount() const override { return view()->anchorOffset() != view()->caretOffset() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Moving the caret onto itself without keeping the anchor collapses the selection there.
    void removeSelection(int) override { view()->setCaretOffset(view()->caretOffset()); }
    void setSelection(int, int start, int end) override
    {
        // The order matters. The first call puts both anchor and caret at start, and the second
        // moves only the caret. For example, setSelection(0, 5, 12) leaves the anchor at 5 and the
        // caret at 12.
        view()->setCaretOffset(start);
        view()->setCaretOffset(end, true);
    }
    int cursorPosition() const override { return view()->caretOffset(); }
    void setCursorPosition(int position) override { view()->setCaretOffset(position); }
    QString text(int start, int end) const override { return view()->textBetween(start, end); }
    int characterCount() const override { return view()->characterCount(); }
    QRect characterRect(int offset) const override
    {
        const QRect r = view()->characterRect(offset);
        // An empty rectangle from the view means the character's line is out of sight. Otherwise
        // the rectangle moves from viewport to screen coordinates.
        return r.isEmpty() ? QRect() : QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return view()->offsetAt(view()->viewport()->mapFromGlobal(point));
    }
    // Moving the caret is what scrolls the view. It also drops any selection.
    void scrollToSubstring(int start, int) override { view()->setCaretOffset(start); }
    // The log has no text attributes, so a single empty run covers the whole text.
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // A line (and a paragraph, which is a line here) is found from the line
    // starts; other units are left to the interface's own search.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (!byLine(type))
            return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
        // lineAtOffset gives the line's bounds without its break, and lineText adds the break.
        return lineText(view()->lineAtOffset(offset, start, end), start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (!byLine(type))
            return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
        const qsizetype line = view()->lineAtOffset(offset, start, end);
        // There is nothing before the first line, or before an offset outside the text.
        if (line <= 0) {
            *start = *end = -1;
            return {};
        }
        return lineText(view()->lineAtOffset(*start - 1, start, end), start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int *start, int *end) const override
    {
        if (!byLine(type))
            return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
        const qsizetype line = view()->lineAtOffset(offset, start, end);
        // The last line, or an offset outside the text, has no line after it.
        if (line < 0 || line + 1 >= view()->lines().size()) {
            *start = *end = -1;
            return {};
        }
        return lineText(view()->lineAtOffset(*end + 1, start, end), start, end);
    }

private:
    LogView *view() const { return static_cast<LogView *>(widget()); }
    static bool byLine(QAccessible::TextBoundaryType type)
    {
        return type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary;
    }
    // The line with its break, as a text box gives a line.
    QString lineText(qsizetype line, int *start, int *end) const
    {
        // -1 is how lineAtOffset reports an offset outside the text.
        if (line < 0) {
            *start = *end = -1;
            return {};
        }
        if (line + 1 < view()->lines().size())
            ++*end;
        return view()->textBetween(*start, *end);
    }
};

QAccessibleInterface *logViewAccessible(const QString &, QObject *object)
{
    // For any other object, nullptr leaves the interface to the other factories.
    if (auto *view = qobject_cast<LogView *>(object))
        return new LogViewAccessible(view);
    return nullptr;
}

} // namespace

LogView::LogView(QWidget *parent) : QAbstractScrollArea(parent)
{
    // The static's initializer runs only once, so the factory is installed a single time however
    // many views are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(logViewAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The scroll bar counts lines, not rows: rows would need the whole log laid out.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setRange(0, 0);
    // A bar value is a line, scrolled to from its first row. The guard stops syncScrollBar's own
    // setValue from throwing away a row already scrolled into a long line.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int line) {
        if (line != top_.line)
            scrollTo({line, 0});
    });
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // An empty log still has the end entry, so lineStarts_ always holds one more entry than there
    // are lines.
    lineStarts_ = {0};
}

void LogView::setLines(QStringList lines)
{
    lines_ = std::move(lines);
    // Each line starts one past the previous line's break. For "ab","cde", the starts are 0 and 3,
    // and the final entry is 7.
    lineStarts_.resize(lines_.size() + 1);
    int start = 0;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        lineStarts_[i] = start;
        start += int(lines_[i].size()) + 1;
    }
    lineStarts_[lines_.size()] = start;
    // New lines put the view, caret and anchor back at the start.
    top_ = {};
    anchor_ = caret_ = {};
    syncScrollBar();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, 0);
        QAccessible::updateAccessibility(&moved);
    }
}

void LogView::layOut(qsizetype line, QTextLayout &layout) const
{
    QTextOption option;
    // Words wrap where they can, and an overlong word breaks anywhere.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setText(lines_.at(line));
    layout.setFont(font());
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    // The width is kept at least 1, so a viewport narrower than its margins still lays out.
    const qreal width = std::max(1, viewport()->width() - 2 * kTextMargin);
    const qreal height = rowHeight();
    layout.beginLayout();
    for (int row = 0;; ++row) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        textLine.setLineWidth(width);
        // Rows are stacked at the fixed rowHeight, so the row count times rowHeight is a line's
        // height.
        textLine.setPosition(QPointF(0, row * height));
    }
    layout.endLayout();
}

qreal LogView::rowHeight() const { return QFontMetricsF(font()).height(); }

int LogView::rowCount(qsizetype line) const
{
    QTextLayout layout;
    layOut(line, layout);
    // Even an empty line takes one row.
    return std::max(1, layout.lineCount());
}

// Counts whole rows inside the margins. For example, a height of 208 with 20-pixel rows gives 200
// / 20 = 10. The result is never less than 1.
int LogView::rowsInSight() const { return std::max(1, int((viewport()->height() - 2 * kTextMargin) / rowHeight())); }

qsizetype LogView::lastLineInSight() const
{
    if (lines_.isEmpty())
        return -1;
    const qreal bottom = viewport()->height() - kTextMargin;
    // y starts above the viewport by the top line's rows already scrolled off.
    qreal y = kTextMargin - top_.row * rowHeight();
    qsizetype line = top_.line;
    // The last line's height is never added, so the result stops at the last line even when the
    // log ends short of the bottom.
    for (; line + 1 < lines_.size(); ++line) {
        y += rowCount(line) * rowHeight();
        if (y >= bottom)
            break;
    }
    return line;
}

LogView::Row LogView::topShowingEndOf(qsizetype last) const
{
    // Works upward from last, spending a screenful of rows. For example, with 10 rows in sight,
    // last has 3 rows and the line before has 12. That leaves 7 for the line before, so the result
    // is {last - 1, 5}.
    int need = rowsInSight();
    for (qsizetype line = last; line >= 0; --line) {
        const int rows = rowCount(line);
        if (rows >= need)
            return {line, rows - need};
        need -= rows;
    }
    // The lines up to last fit on one screen, so the start is the top.
    return {};
}

void LogView::scrollTo(Row top)
{
    if (lines_.isEmpty())
        top = {};
    else {
        // The line is clamped to the log, the row to that line's rows, and the result to no later
        // than lastTop().
        top.line = std::clamp<qsizetype>(top.line, 0, lines_.size() - 1);
        top.row = std::clamp(top.row, 0, rowCount(top.line) - 1);
        top = std::min(top, lastTop());
    }
    if (top != top_) {
        top_ = top;
        viewport()->update();
    }
    // The bar is synced even when top_ is unchanged, since a resize or font change can alter its
    // range.
    syncScrollBar();
}

void LogView::syncScrollBar()
{
    // The bar's own signal scrolls to its value, which is top_ already: no loop.
    QScrollBar *bar = verticalScrollBar();
    // When lastTop() starts partway into line L, the top is L + 1. Scrolling there is clamped back
    // to lastTop(), so the bar's end reaches the true last position.
    bar->setRange(0, lines_.isEmpty() ? 0 : int(lastTop().line) + (lastTop().row > 0 ? 1 : 0));
    bar->setPageStep(rowsInSight());
    bar->setValue(int(top_.line));
}

void LogView::scrollRows(qsizetype rows)
{
    if (lines_.isEmpty())
        return;
    Row top = top_;
    const Row last = lastTop();
    // Steps one row at a time, so the view crosses into the next line's first row or the previous
    // line's last row. It stops at lastTop() or at the start.
    for (; rows > 0 && top < last; --rows) {
        if (top.row + 1 < rowCount(top.line))
            ++top.row;
        else
            top = {top.line + 1, 0};
    }
    for (; rows < 0 && top > Row{}; ++rows) {
        if (top.row > 0)
            --top.row;
        else
            top = {top.line - 1, rowCount(top.line - 1) - 1};
    }
    scrollTo(top);
}

void LogView::moveCaret(Spot to, bool keepAnchor)
{
    if (lines_.isEmpty())
        return;
    // The column is clamped to the line's length, which is why INT_MAX means the line's end. A
    // column cut short on a shorter line is not remembered.
    to.line = std::clamp<qsizetype>(to.line, 0, lines_.size() - 1);
    to.column = std::clamp(to.column, 0, int(lines_.at(to.line).size()));
    caret_ = to;
    if (!keepAnchor)
        anchor_ = caret_;
    // The view follows the caret's line.
    if (caret_.line < top_.line || (caret_.line == top_.line && top_.row > 0))
        scrollTo({caret_.line, 0});
    else if (caret_.line > lastLineInSight()
             || (caret_.line == lastLineInSight() && topShowingEndOf(caret_.line) > top_))
        scrollTo(std::max(top_, topShowingEndOf(caret_.line)));
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, offsetOf(caret_));
        QAccessible::updateAccessibility(&moved);
    }
}

// The last start counts a break after the last line, so 1 is taken off. For example, "ab","cde"
// give 7 - 1 = 6.
int LogView::characterCount() const { return lines_.isEmpty() ? 0 : lineStarts_.last() - 1; }

// The spot must lie inside the log.
int LogView::offsetOf(Spot spot) const { return lines_.isEmpty() ? 0 : lineStarts_.at(spot.line) + spot.column; }

LogView::Spot LogView::spotOf(int offset) const
{
    if (lines_.isEmpty())
        return {};
    offset = std::clamp(offset, 0, characterCount());
    // Finds the first line start past offset among all but the end entry; the line before it holds
    // the offset. A break's offset maps to its line's end. With starts 0 and 3, offset 2 gives {0,
    // 2} and offset 3 gives {1, 0}.
    const auto after = std::upper_bound(lineStarts_.cbegin(), lineStarts_.cend() - 1, offset);
    const qsizetype line = std::max<qsizetype>(0, (after - lineStarts_.cbegin()) - 1);
    return {line, offset - lineStarts_.at(line)};
}

qsizetype LogView::lineAtOffset(int offset, int *start, int *end) const
{
    // Offsets run from 0 to characterCount inclusive. The end of the text still belongs to the
    // last line.
    if (lines_.isEmpty() || offset < 0 || offset > characterCount()) {
        *start = *end = 0;
        return -1;
    }
    const qsizetype line = spotOf(offset).line;
    *start = lineStarts_.at(line);
    *end = *start + int(lines_.at(line).size());
    return line;
}

QString LogView::textBetween(int start, int end) const
{
    const int count = characterCount();
    // An end past the text, -1 included, means the end of the text.
    if (end < 0 || end > count)
        end = count;
    start = std::clamp(start, 0, end);
    if (start >= end)
        return {};
    const Spot from = spotOf(start), to = spotOf(end);
    // Breaks come back as '\n'. For "ab","cde", 1..5 gives "b\ncd".
    if (from.line == to.line)
        return lines_.at(from.line).mid(from.column, to.column - from.column);
    QString text = lines_.at(from.line).mid(from.column);
    for (qsizetype line = from.line + 1; line < to.line; ++line)
        text += u'\n' + lines_.at(line);
    return text + u'\n' + lines_.at(to.line).left(to.column);
}

void LogView::setCaretOffset(int offset, bool keepAnchor) { moveCaret(spotOf(offset), keepAnchor); }

QRect LogView::characterRect(int offset) const
{
    if (lines_.isEmpty())
        return {};
    const Spot spot = spotOf(offset);
    // Only the line is checked for being in sight, not the row within it.
    if (spot.line < top_.line || spot.line > lastLineInSight())
        return {};
    const qreal height = rowHeight();
    qreal y = kTextMargin - top_.row * height;
    for (qsizetype line = top_.line; line < spot.line; ++line)
        y += rowCount(line) * height;
    QTextLayout layout;
    layOut(spot.line, layout);
    const QTextLine row = layout.lineForTextPosition(spot.column);
    if (!row.isValid())
        return {};
    const qreal x = row.cursorToX(spot.column);
    // At the line's end there is no next character, so the rectangle is 1 pixel wide.
    const qreal next = spot.column < lines_.at(spot.line).size() ? row.cursorToX(spot.column + 1) : x + 1;
    return QRectF(kTextMargin + x, y + row.y(), std::max<qreal>(1, next - x), height).toRect();
}

int LogView::offsetAt(QPoint viewportPoint) const { return offsetOf(spotAt(viewportPoint)); }

void LogView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const auto [from, to] = std::minmax(anchor_, caret_);
    QTextLayout::FormatRange selected;
    selected.format.setBackground(palette().brush(QPalette::Highlight));
    selected.format.setForeground(palette().brush(QPalette::HighlightedText));
    const qreal height = rowHeight();
    qreal y = kTextMargin - top_.row * height;
    // Lines are drawn from the top line down until one starts below the viewport.
    for (qsizetype line = top_.line; line < lines_.size() && y < viewport()->height(); ++line) {
        QTextLayout layout;
        layOut(line, layout);
        QList<QTextLayout::FormatRange> selections;
        // The selection covers the first line from its column, the last line up to its column, and
        // whole lines between. Breaks are not painted.
        if (from < to && from.line <= line && line <= to.line) {
            selected.start = line == from.line ? from.column : 0;
            selected.length = (line == to.line ? to.column : lines_.at(line).size()) - selected.start;
            selections.append(selected);
        }
        layout.draw(&painter, QPointF(kTextMargin, y), selections);
        if (hasFocus() && line == caret_.line)
            layout.drawCursor(&painter, QPointF(kTextMargin, y), caret_.column);
        y += std::max(1, layout.lineCount()) * height;
    }
    // The focus is shown by a frame in the highlight colour as well as by the caret.
    if (hasFocus()) {
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(viewport()->rect().adjusted(0, 0, -1, -1));
    }
}

void LogView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Repaints so that the caret and the focus frame appear.
    viewport()->update();
}

void LogView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Repaints so that the caret and the focus frame go.
    viewport()->update();
}

void LogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    scrollTo(top_); // rows change with the width
}

void LogView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font changes rowHeight and the wrapping, so the top is clamped again.
    if (event->type() == QEvent::FontChange)
        scrollTo(top_);
}

void LogView::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Paging moves by lines, using one row fewer than a screenful as the count.
    const int page = std::max(1, rowsInSight() - 1);
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->key() == Qt::Key_Up)
        moveCaret({caret_.line - 1, caret_.column}, shift);
    else if (event->key() == Qt::Key_Down)
        moveCaret({caret_.line + 1, caret_.column}, shift);
    else if (event->key() == Qt::Key_PageUp)
        moveCaret({caret_.line - page, caret_.column}, shift);
    else if (event->key() == Qt::Key_PageDown)
        moveCaret({caret_.line + page, caret_.column}, shift);
    else if (event->modifiers() & Qt::ControlModifier && event->key() == Qt::Key_Home)
        moveCaret({}, shift);
    else if (event->modifiers() & Qt::ControlModifier && event->key() == Qt::Key_End)
        moveCaret({lines_.size() - 1, INT_MAX}, shift);
    else if (event->key() == Qt::Key_Home)
        moveCaret({caret_.line, 0}, shift);
    else if (event->key() == Qt::Key_End)
        moveCaret({caret_.line, INT_MAX}, shift);
    else if (event->key() == Qt::Key_Left)
        setCaretOffset(offsetOf(caret_) - 1, shift);
    else if (event->key() == Qt::Key_Right)
        setCaretOffset(offsetOf(caret_) + 1, shift);
    else {
        // Unhandled keys are left to the base class and are not accepted here.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LogView::wheelEvent(QWheelEvent *event)
{
    // Three rows a notch, as the desktop scrolls text.
    scrollRows(-qsizetype(event->angleDelta().y()) * 3 / 120);
    event->accept();
}

LogView::Spot LogView::spotAt(QPoint point) const
{
    if (lines_.isEmpty())
        return {};
    const qreal height = rowHeight();
    qreal y = kTextMargin - top_.row * height;
    // A point above the first row shown falls at the top line's start.
    if (point.y() < y)
        return {top_.line, 0};
    for (qsizetype line = top_.line; line < lines_.size(); ++line) {
        QTextLayout layout;
        layOut(line, layout);
        const int rows = std::max(1, layout.lineCount());
        if (point.y() < y + rows * height || line + 1 == lines_.size()) {
            const int row = std::clamp(int((point.y() - y) / height), 0, rows - 1);
            // A point below the last line's rows is that line's end.
            if (point.y() >= y + rows * height)
                return {line, int(lines_.at(line).size())};
            return {line, layout.lineAt(row).xToCursor(point.x() - kTextMargin)};
        }
        y += rows * height;
    }
    return {};
}

void LogView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Unlike moveCaret, a click neither scrolls nor tells assistive technology of the caret. Shift
    // extends the selection from the anchor.
    caret_ = spotAt(event->position().toPoint());
    if (!(event->modifiers() & Qt::ShiftModifier))
        anchor_ = caret_;
    viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint point = event->position().toPoint();
    // Dragging past an edge scrolls, so a selection can run over many screens.
    if (point.y() < 0)
        scrollRows(-1);
    else if (point.y() >= viewport()->height())
        scrollRows(1);
    caret_ = spotAt(point);
    viewport()->update();
}

void LogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double-click takes the whole line, the unit a teacher copies.
    if (event->button() != Qt::LeftButton || lines_.isEmpty())
        return;
    const qsizetype line = spotAt(event->position().toPoint()).line;
    anchor_ = {line, 0};
    // The caret goes to the line's end, without its break.
    caret_ = {line, int(lines_.at(line).size())};
    viewport()->update();
}

QString LogView::selectedText() const
{
    // Values, not std::minmax's references to temporaries.
    const int a = offsetOf(anchor_), c = offsetOf(caret_);
    return textBetween(std::min(a, c), std::max(a, c));
}

void LogView::selectAll()
{
    if (lines_.isEmpty())
        return;
    anchor_ = {};
    // The whole log is selected without scrolling.
    caret_ = {lines_.size() - 1, int(lines_.last().size())};
    viewport()->update();
}

void LogView::copy() const
{
    const QString text = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void LogView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(QStringLiteral("Копировать"), this, &LogView::copy);
    // The shortcuts are only shown beside the entries. keyPressEvent handles the keys themselves.
    copyAction->setShortcut(QKeySequence::Copy);
    // Copying is offered only while anchor and caret differ.
    copyAction->setEnabled(anchor_ != caret_);
    menu.addAction(QStringLiteral("Выделить все"), this, &LogView::selectAll)->setShortcut(QKeySequence::SelectAll);
    menu.exec(event->globalPos());
}

} // namespace larendo::desktop
