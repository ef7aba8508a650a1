// The table with a frozen first column, in a viewport too narrow for its
// columns: the keyboard never leaves the current cell under the frozen
// column or out of sight, and the frozen column stays level with the rows
// and over the first column's place whatever scrolls or resizes.
#include "desktop/frozencolumntable.h"

#include "support/gui.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

using larendo::desktop::FrozenColumnTable;

namespace {

constexpr int kRows = 40;
constexpr int kColumns = 12;
constexpr int kLast = kColumns - 1;

QRect inTable(const QAbstractItemView &view, const QWidget &table, const QRect &rect)
{
    return {view.viewport()->mapTo(&table, rect.topLeft()), rect.size()};
}

} // namespace

class FrozenColumn : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int r = 0; r < kRows; ++r) {
            QList<QStandardItem *> cells{new QStandardItem(QStringLiteral("Студент %1").arg(r))};
            for (int c = 1; c < kColumns; ++c)
                cells << new QStandardItem(QString::number(r * c));
            model.appendRow(cells);
        }
        table.setModel(&model);
        table.setColumnWidth(0, 150);
        for (int c = 1; c < kColumns; ++c)
            table.setColumnWidth(c, 90);
        table.resize(420, 260);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        frozen = table.frozenColumn();
    }

    QModelIndex at(int row, int column) const { return model.index(row, column); }

    // The current cell whole in sight: in the frozen column, or in the
    // table's viewport right of it.
    ::testing::AssertionResult currentInSight() const
    {
        const QModelIndex current = table.currentIndex();
        if (!current.isValid())
            return ::testing::AssertionFailure() << "no current cell";
        if (!frozen->isVisible())
            return ::testing::AssertionFailure() << "the frozen column is hidden";
        QRect cell;
        QRect sight;
        if (current.column() == 0) {
            cell = inTable(*frozen, table, frozen->visualRect(current));
            sight = inTable(*frozen, table, frozen->viewport()->rect());
        } else {
            cell = inTable(table, table, table.visualRect(current));
            sight = inTable(table, table, table.viewport()->rect());
            sight.setLeft(frozen->geometry().right() + 1);
        }
        if (sight.contains(cell))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "cell (" << current.row() << ", " << current.column() << ") at x " << cell.left() << ".."
               << cell.right() << ", y " << cell.top() << ".." << cell.bottom() << "; in sight x " << sight.left()
               << ".." << sight.right() << ", y " << sight.top() << ".." << sight.bottom();
    }

    // Every row in sight at the same height in both views, and the two
    // viewports' tops and bottoms level.
    ::testing::AssertionResult rowsLevel() const
    {
        const QRect tableSight = inTable(table, table, table.viewport()->rect());
        const QRect frozenSight = inTable(*frozen, table, frozen->viewport()->rect());
        if (tableSight.top() != frozenSight.top() || tableSight.bottom() != frozenSight.bottom())
            return ::testing::AssertionFailure() << "viewports y " << tableSight.top() << ".." << tableSight.bottom()
                                                 << " and " << frozenSight.top() << ".." << frozenSight.bottom();
        for (int r = table.rowAt(0); r >= 0 && r <= table.rowAt(table.viewport()->height() - 1); ++r) {
            const QRect cell = inTable(table, table, table.visualRect(at(r, 1)));
            const QRect name = inTable(*frozen, table, frozen->visualRect(at(r, 0)));
            if (cell.top() != name.top() || cell.height() != name.height())
                return ::testing::AssertionFailure()
                       << "row " << r << ": y " << cell.top() << " height " << cell.height() << ", its name y "
                       << name.top() << " height " << name.height();
        }
        return ::testing::AssertionSuccess();
    }

    // Over the first column's place, from the header's top to the viewport's bottom.
    bool placed() const
    {
        const QRect sight = table.viewport()->geometry();
        const int header = table.horizontalHeader()->height();
        return frozen->isVisible()
               && frozen->geometry()
                      == QRect(sight.left(), sight.top() - header, table.columnWidth(0), sight.height() + header)
               && frozen->horizontalHeader()->height() == header && frozen->columnWidth(0) == table.columnWidth(0);
    }

    QStandardItemModel model;
    FrozenColumnTable table;
    QTableView *frozen = nullptr;
};

TEST_F(FrozenColumn, TheKeyboardNeverLeavesTheCurrentCellUnderTheFrozenColumn)
{
    struct Walk {
        const char *name;
        int row, column;
        bool scrolledToEnd; // the columns scrolled across as far as they go
        std::vector<QKeyCombination> keys;
        int endColumn;
    };
    const auto times = [](int n, QKeyCombination key) { return std::vector<QKeyCombination>(n, key); };
    const std::vector<Walk> walks = {
        {"left from the row's end to the names", 3, kLast, true, times(kLast, Qt::Key_Left), 0},
        {"right from the names, the columns scrolled to their end", 3, 0, true, times(kLast, Qt::Key_Right), kLast},
        {"home from the row's end, then right", 3, kLast, true, {Qt::Key_Home, Qt::Key_Right}, 1},
        {"end, then home", 3, 2, false, {Qt::Key_End, Qt::Key_Home}, 0},
        {"tab along the row and on into the next", 3, kLast - 2, false, times(5, Qt::Key_Tab), 2},
        {"backtab back across the rows' turn", 4, 2, true, times(5, Qt::Key_Backtab), kLast - 2},
        {"down the names past the bottom and back up", 0, 0, true,
         [&] {
             std::vector<QKeyCombination> keys = times(kRows - 1, Qt::Key_Down);
             keys.push_back(Qt::ControlModifier | Qt::Key_Home);
             return keys;
         }(),
         0},
    };
    table.setTabKeyNavigation(true);
    for (const Walk &walk : walks) {
        SCOPED_TRACE(walk.name);
        table.setCurrentIndex(at(walk.row, walk.column));
        if (walk.scrolledToEnd)
            table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
        for (size_t step = 0; step < walk.keys.size(); ++step) {
            SCOPED_TRACE(step + 1);
            QTest::keyClick(&table, walk.keys[step].key(), walk.keys[step].keyboardModifiers());
            EXPECT_TRUE(currentInSight());
        }
        EXPECT_EQ(table.currentIndex().column(), walk.endColumn);
    }
}

// The frozen column shows the first column wherever the others stand: moving
// among the names, or clicking one, scrolls only up and down.
TEST_F(FrozenColumn, TheNamesScrollOnlyUpAndDown)
{
    table.setCurrentIndex(at(0, 5));
    const int across = table.horizontalScrollBar()->maximum();
    table.horizontalScrollBar()->setValue(across);
    table.setCurrentIndex(at(kRows - 1, 0));
    EXPECT_EQ(table.horizontalScrollBar()->value(), across);
    EXPECT_TRUE(currentInSight());
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(at(kRows - 3, 0)).center());
    EXPECT_EQ(table.currentIndex(), at(kRows - 3, 0));
    EXPECT_EQ(table.horizontalScrollBar()->value(), across);
}

TEST_F(FrozenColumn, TheFrozenColumnStaysLevelWithTheRows)
{
    for (const auto mode : {QAbstractItemView::ScrollPerPixel, QAbstractItemView::ScrollPerItem}) {
        SCOPED_TRACE(mode == QAbstractItemView::ScrollPerPixel ? "per pixel" : "per item");
        table.setVerticalScrollMode(mode);
        table.setRowHeight(2, 50); // a row of its own height
        QScrollBar *down = table.verticalScrollBar();
        for (const int value : {down->maximum(), down->maximum() / 2 + 7, 0}) {
            down->setValue(value);
            EXPECT_TRUE(rowsLevel()) << "scrolled to " << value;
        }
        QTest::keyClick(&table, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(rowsLevel()) << "at the last row";

        // The wheel over the names scrolls the table.
        down->setValue(0);
        const QPointF over = frozen->viewport()->rect().center();
        QWheelEvent wheel(over, frozen->viewport()->mapToGlobal(over), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(frozen->viewport(), &wheel);
        EXPECT_GT(down->value(), 0);
        EXPECT_TRUE(rowsLevel()) << "after the wheel";

        // Rows added while scrolled to the end: the new end, level.
        for (int r = 0; r < 15; ++r)
            model.appendRow({new QStandardItem(QStringLiteral("Новый %1").arg(r)), new QStandardItem(QString())});
        ASSERT_TRUE(waitUntil([&] { return frozen->verticalScrollBar()->maximum() == down->maximum(); }, 5000));
        down->setValue(down->maximum());
        EXPECT_TRUE(rowsLevel()) << "with rows added";
        model.setRowCount(kRows);
    }
}

TEST_F(FrozenColumn, TheFrozenColumnFollowsTheTableAndItsHeader)
{
    ASSERT_TRUE(placed());
    table.setColumnWidth(0, 200);
    EXPECT_TRUE(placed()) << "the first column widened";
    table.resize(640, 400);
    EXPECT_TRUE(waitUntil([&] { return placed(); }, 5000)) << "the table enlarged";
    QFont large = table.horizontalHeader()->font();
    large.setPointSize(large.pointSize() * 2);
    table.horizontalHeader()->setFont(large);
    EXPECT_TRUE(waitUntil([&] { return placed(); }, 5000)) << "the header taller";
    table.resize(1400, 400); // every column in sight: no scroll bar across, the viewport taller
    EXPECT_TRUE(waitUntil([&] { return !table.horizontalScrollBar()->isVisible() && placed(); }, 5000));

    // The columns sorted from the frozen column's header, the order shown in both headers.
    table.setSortingEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return frozen->horizontalHeader()->sectionsClickable(); }, 5000));
    QTest::mouseClick(frozen->horizontalHeader()->viewport(), Qt::LeftButton, {}, {20, 5});
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), 0);
    table.sortByColumn(0, Qt::DescendingOrder);
    EXPECT_EQ(frozen->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A first column as wide as the viewport leaves nothing to freeze beside it.
    table.setColumnWidth(0, table.viewport()->width());
    EXPECT_TRUE(waitUntil([&] { return !frozen->isVisible(); }, 5000));
}
