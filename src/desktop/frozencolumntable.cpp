#include "frozencolumntable.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

namespace larendo::desktop {

namespace {

// Paints the table's current cell in the frozen column as the table would:
// with the focus frame while the table has the focus.
class FrozenCellDelegate : public QStyledItemDelegate {
public:
    FrozenCellDelegate(QTableView *table, QObject *parent) : QStyledItemDelegate(parent), table_(table) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem shown = option;
        if (table_->hasFocus() && index == table_->currentIndex())
            shown.state |= QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, shown, index);
    }

private:
    QTableView *table_;
};

// The view over the table's first column. Whatever would scroll it is the
// table's to do, so that the two never part: the wheel and scrollTo go to the table.
class FrozenView : public QTableView {
public:
    explicit FrozenView(QTableView *table) : QTableView(table), table_(table) {}

    void scrollTo(const QModelIndex &index, ScrollHint hint) override { table_->scrollTo(index, hint); }

protected:
    void wheelEvent(QWheelEvent *event) override { QCoreApplication::sendEvent(table_->viewport(), event); }
    // The table tells a screen reader of the current cell and the selection the
    // two views share; this view, telling the same of its own cells, would
    // draw the screen reader to a cell of its hidden columns, and the row
    // read from there would be the first column alone.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QAbstractItemView::currentChanged(current, previous); // not QTableView's: it tells
    }
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override
    {
        QAbstractItemView::selectionChanged(selected, deselected);
    }

private:
    QTableView *table_;
};

} // namespace

FrozenColumnTable::FrozenColumnTable(QWidget *parent) : QTableView(parent)
{
    setHorizontalScrollMode(ScrollPerPixel); // a cell is scrolled out from under the frozen column to the pixel

    frozen_ = new FrozenView(this);
    frozen_->setFocusPolicy(Qt::NoFocus); // a click on it gives the focus to the table
    frozen_->setItemDelegate(new FrozenCellDelegate(this, frozen_));
    frozen_->verticalHeader()->hide();
    frozen_->horizontalHeader()->setStretchLastSection(false);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->hide(); // until there is a first column to show
    viewport()->stackUnder(frozen_);

    // Rows, the first column's width and the sort order in step both ways.
    connect(verticalHeader(), &QHeaderView::sectionResized, frozen_,
            [this](int row, int, int height) { frozen_->setRowHeight(row, height); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column == 0) {
            frozen_->setColumnWidth(0, width);
            placeFrozenColumn();
        }
    });
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (column == 0)
            setColumnWidth(0, width);
    });
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, frozen_->horizontalHeader(),
            &QHeaderView::setSortIndicator);
    connect(frozen_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, horizontalHeader(),
            &QHeaderView::setSortIndicator);
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionCountChanged, this, &FrozenColumnTable::hideOtherColumns);

    // The table's scroll is the one that counts. The frozen view's own (a drag
    // past its edge) is passed on only while both have the same rows laid out:
    // one still short of rows would pull the table back to its end.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(), &QScrollBar::setValue);
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (frozen_->verticalScrollBar()->maximum() == verticalScrollBar()->maximum())
            verticalScrollBar()->setValue(value);
    });
    connect(frozen_->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this] { frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
}

// The frozen view is a child, deleted after this part of the table is gone:
// nothing it signals while it goes may reach here.
FrozenColumnTable::~FrozenColumnTable()
{
    frozen_->verticalScrollBar()->disconnect(this);
    frozen_->horizontalHeader()->disconnect(this);
    frozen_->horizontalHeader()->disconnect(horizontalHeader());
    frozen_->disconnect(this);
}

void FrozenColumnTable::setModel(QAbstractItemModel *model)
{
    frozen_->setModel(model); // first: the table's own then hands its selection model over
    QTableView::setModel(model);
    hideOtherColumns();
}

void FrozenColumnTable::setSelectionModel(QItemSelectionModel *selectionModel)
{
    QTableView::setSelectionModel(selectionModel);
    frozen_->setSelectionModel(selectionModel);
}

int FrozenColumnTable::frozenWidth() const
{
    if (!model() || model()->columnCount(rootIndex()) == 0 || isColumnHidden(0))
        return 0;
    const int width = columnWidth(0);
    return width < viewport()->width() ? width : 0;
}

void FrozenColumnTable::hideOtherColumns()
{
    const int columns = frozen_->model() ? frozen_->model()->columnCount(frozen_->rootIndex()) : 0;
    for (int c = 1; c < columns; ++c) {
        if (!frozen_->isColumnHidden(c))
            frozen_->setColumnHidden(c, true);
    }
}

// The look the owner gives the table after making it, taken over whenever the
// table lays itself out.
void FrozenColumnTable::followLook()
{
    if (frozen_->alternatingRowColors() != alternatingRowColors())
        frozen_->setAlternatingRowColors(alternatingRowColors());
    if (frozen_->showGrid() != showGrid())
        frozen_->setShowGrid(showGrid());
    if (frozen_->gridStyle() != gridStyle())
        frozen_->setGridStyle(gridStyle());
    if (frozen_->verticalScrollMode() != verticalScrollMode())
        frozen_->setVerticalScrollMode(verticalScrollMode());
    frozen_->setWordWrap(wordWrap());
    frozen_->setTextElideMode(textElideMode());
    frozen_->setSelectionBehavior(selectionBehavior());
    frozen_->setSelectionMode(selectionMode());
    frozen_->setEditTriggers(editTriggers());
    // Set only when it differs: setting it sizes every row anew.
    if (frozen_->verticalHeader()->defaultSectionSize() != verticalHeader()->defaultSectionSize())
        frozen_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());

    QHeaderView *mine = frozen_->horizontalHeader();
    const QHeaderView *theirs = horizontalHeader();
    if (mine->isHidden() != theirs->isHidden())
        mine->setHidden(theirs->isHidden());
    mine->setFixedHeight(theirs->height());
    mine->setSortIndicatorShown(theirs->isSortIndicatorShown());
    mine->setSectionsClickable(theirs->sectionsClickable());
    mine->setHighlightSections(theirs->highlightSections());
    if (mine->count() > 0 && theirs->count() > 0) {
        const bool resizable = theirs->sectionResizeMode(0) == QHeaderView::Interactive;
        mine->setSectionResizeMode(0, resizable ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
}

// Over the first column's place: from the header's top to the viewport's
// bottom, clear of the scroll bars.
void FrozenColumnTable::placeFrozenColumn()
{
    const int width = frozenWidth();
    if (frozen_->isHidden() == (width > 0))
        frozen_->setVisible(width > 0);
    if (width == 0)
        return;
    if (frozen_->columnWidth(0) != columnWidth(0))
        frozen_->setColumnWidth(0, columnWidth(0));
    const QRect inSight = viewport()->geometry();
    const int top = horizontalHeader()->isHidden() ? inSight.top() : inSight.top() - horizontalHeader()->height();
    frozen_->setGeometry(inSight.left(), top, width, inSight.bottom() + 1 - top);
    frozen_->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void FrozenColumnTable::updateGeometries()
{
    QTableView::updateGeometries();
    if (!frozen_) // the base class lays out before the frozen view is made
        return;
    followLook();
    placeFrozenColumn();
}

void FrozenColumnTable::bringOutFromUnder(const QModelIndex &index)
{
    const int covered = frozenWidth();
    if (!index.isValid() || index.column() == 0 || covered == 0)
        return;
    const int under = covered - visualRect(index).left();
    if (under > 0)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - under);
}

void FrozenColumnTable::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (index.isValid() && index.column() == 0 && frozenWidth() > 0) {
        // In sight in the frozen view wherever the others stand: only the rows scroll.
        const int across = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(across);
        return;
    }
    QTableView::scrollTo(index, hint);
    bringOutFromUnder(index);
}

QModelIndex FrozenColumnTable::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTableView::moveCursor(cursorAction, modifiers);
    if (cursorAction == MoveHome) // the row's start: the first columns beside the frozen one
        horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
    else
        bringOutFromUnder(next);
    return next;
}

void FrozenColumnTable::focusInEvent(QFocusEvent *event)
{
    QTableView::focusInEvent(event);
    frozen_->viewport()->update(); // the focus frame of a current cell in the frozen column
}

void FrozenColumnTable::focusOutEvent(QFocusEvent *event)
{
    QTableView::focusOutEvent(event);
    frozen_->viewport()->update();
}

} // namespace larendo::desktop
