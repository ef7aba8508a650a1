#pragma once
#include <QTableView>

namespace larendo::desktop {

// A table whose first column stays in sight while the others scroll sideways:
// a second view over the table's left edge shows that column, with the same
// model, selection and current cell, its rows and header kept level with the
// table's. The keyboard and scrollTo never leave the current cell under it: a
// cell that would lie there is scrolled out beside it, and the first column
// itself scrolls only up and down. The table keeps the focus and stays what a
// screen reader reads; the frozen view takes none. It scrolls per pixel across.
class FrozenColumnTable : public QTableView {
    Q_OBJECT
public:
    explicit FrozenColumnTable(QWidget *parent = nullptr);
    ~FrozenColumnTable() override;

    void setModel(QAbstractItemModel *model) override;
    void setSelectionModel(QItemSelectionModel *selectionModel) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

    // The view of the first column over the table (its name and accessible
    // name are the caller's to give).
    QTableView *frozenColumn() const { return frozen_; }
    // The width of the table's viewport the frozen column covers: none when
    // the first column is hidden or fills the viewport.
    int frozenWidth() const;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void hideOtherColumns();
    void followLook();
    void placeFrozenColumn();
    // Scrolls across so that a cell under the frozen column lies beside it.
    void bringOutFromUnder(const QModelIndex &index);

    QTableView *frozen_ = nullptr;
};

} // namespace larendo::desktop
