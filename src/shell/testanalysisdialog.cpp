/*
 * Shows a summary text and a table of analysis rows, with a sort proxy over a standard item model
 * so that each column sorts by its own key. showFrom fills the version chooser from the current
 * analysis and keeps the Reader, and choosing another version calls that Reader again and rebuilds
 * everything through showAnalysis. Each cell stores its row's index in rows_, so the export writes
 * rows_ in whatever order the proxy shows. The window is sized to its table once, at the first
 * showing that has a screen.
 */
#include "testanalysisdialog.h"

#include "desktop/dialogs.h"
#include "desktop/placement.h"
#include "platform/textfile.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

using namespace larendo;
using namespace larendo::admin;

namespace larendo::shell {

namespace {

// The proxy sorts by this role, so each column is ordered by the cell's sortKey rather than by its
// displayed text.
constexpr int kSortRole = Qt::UserRole;
constexpr int kRowRole = Qt::UserRole + 1; // the row's place in rows_, for the export in the order shown

} // namespace

TestAnalysisDialog::TestAnalysisDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TestAnalysis"));
    setWindowTitle(QStringLiteral("Анализ теста"));
    setModal(true);
    resize(1000, 600); // at least; the first showing fits it to the table, within the screen
    auto *layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("Summary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    summary_->setFocusPolicy(Qt::StrongFocus); // a screen reader reaches it by Tab
    summary_->setAccessibleName(QStringLiteral("Итоги по тестам"));
    layout->addWidget(summary_);
    auto *versions = new QHBoxLayout;
    versionLabel_ = new QLabel(QStringLiteral("&Версия теста:"), this);
    versionChooser_ = new QComboBox(this);
    versionChooser_->setObjectName(QStringLiteral("VersionChooser"));
    versionLabel_->setBuddy(versionChooser_);
    versions->addWidget(versionLabel_);
    versions->addWidget(versionChooser_);
    versions->addStretch(1);
    layout->addLayout(versions);
    versionChooser_->hide(); // until the answers hold runs of another version
    versionLabel_->hide();
    // read_ stays empty until showFrom has finished, so a change of index before then does
    // nothing. Item 0, the current version, carries no data, so it reads with nullopt; every later
    // item carries its version's bytes.
    connect(versionChooser_, &QComboBox::currentIndexChanged, this, [this] {
        if (!read_ || versionChooser_->currentIndex() < 0)
            return;
        const QVariant chosen = versionChooser_->currentData();
        desktop::guarded([&] {
            showAnalysis(read_(chosen.isValid() ? std::optional<QByteArray>(chosen.toByteArray()) : std::nullopt));
        });
    });

    model_ = new QStandardItemModel(this);
    auto *proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model_);
    proxy->setSortRole(kSortRole);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("AnalysisTable"));
    table_->setAccessibleName(QStringLiteral("Ответы по вопросам"));
    table_->setModel(proxy);
    // Whole rows are selected and nothing can be edited; the model is rebuilt from rows_ on each
    // showAnalysis.
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->setTabKeyNavigation(false); // Tab leaves the table for the buttons
    table_->verticalHeader()->setVisible(false);
    // Rows as low as the text allows: a test's questions in sight at once.
    const int rowHeight = table_->fontMetrics().height() + 6;
    table_->verticalHeader()->setMinimumSectionSize(rowHeight);
    table_->verticalHeader()->setDefaultSectionSize(rowHeight);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    table_->setSortingEnabled(true);
    layout->addWidget(table_, 1);

    auto *buttons = new QHBoxLayout;
    exportButton_ = new QPushButton(QStringLiteral("&Экспорт…"), this);
    exportButton_->setObjectName(QStringLiteral("ExportButton"));
    closeButton_ = new QPushButton(QStringLiteral("&Закрыть"), this);
    closeButton_->setObjectName(QStringLiteral("CloseButton"));
    // With autoDefault off, neither button becomes the default when it has focus, so Enter in the
    // table or the chooser does not start an export.
    for (QPushButton *b : {exportButton_, closeButton_})
        b->setAutoDefault(false);
    buttons->addWidget(exportButton_);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);
    desktop::onSignal(exportButton_, &QPushButton::clicked, this, [this] { exportCsv(); });
    desktop::onSignal(closeButton_, &QPushButton::clicked, this, [this] { close(); });
}

void TestAnalysisDialog::showAnalysis(const quiz::AnswersAnalysis &analysis)
{
    // rows_ is replaced first because every cell made below points back into it through kRowRole.
    rows_ = analysisRows(analysis);
    summary_->setText(analysisSummary(analysis));
    summary_->setAccessibleDescription(summary_->text());
    // clear() also drops the header labels, so they are set again on each call.
    model_->clear();
    model_->setHorizontalHeaderLabels(analysisHeader());
    for (qsizetype r = 0; r < rows_.size(); ++r) {
        QList<QStandardItem *> cells;
        for (const AnalysisCell &c : rows_[r]) {
            auto *cell = new QStandardItem(c.text);
            cell->setData(c.sortKey, kSortRole);
            // Every cell in row r stores r. After sorting, any shown row leads back to its place
            // in rows_; for example, if source row 2 sorts to the top, the first exported row is
            // rows_[2].
            cell->setData(int(r), kRowRole);
            cell->setTextAlignment(Qt::AlignCenter);
            cells.append(cell);
        }
        model_->appendRow(cells);
    }
    // Column -1 puts the proxy back in source order, so a new analysis always starts unsorted, and
    // the header's indicator is cleared to match.
    table_->sortByColumn(-1, Qt::AscendingOrder);
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // The columns are fitted before the first showing, since showEvent sums these widths to size
    // the window.
    table_->resizeColumnsToContents();
    // With no rows there is nothing to export, so focus goes to the summary, which takes focus by
    // Tab.
    exportButton_->setEnabled(!rows_.isEmpty());
    (rows_.isEmpty() ? static_cast<QWidget *>(summary_) : table_)->setFocus();
}

// The runs of the tests as they are now; the versions they leave out can be chosen.
void TestAnalysisDialog::showFrom(const Reader &read)
{
    // The old reader is dropped before reading and the new one is stored only after the chooser
    // and table are filled. If read throws, the chooser is left with no reader rather than a stale
    // one.
    read_ = {};
    const quiz::AnswersAnalysis now = read(std::nullopt);
    const QList<VersionChoice> earlier = versionChoices(now);
    {
        // clear() and addItem move the current index, which would otherwise run the chooser's
        // handler while the list is half built.
        const QSignalBlocker quiet(versionChooser_);
        versionChooser_->clear();
        versionChooser_->addItem(QStringLiteral("нынешняя"));
        for (const VersionChoice &choice : earlier)
            versionChooser_->addItem(choice.caption, choice.version);
    }
    // Chooser and label show only when the current analysis leaves out at least one earlier
    // version.
    versionChooser_->setVisible(!earlier.isEmpty());
    versionLabel_->setVisible(!earlier.isEmpty());
    showAnalysis(now);
    read_ = read;
}

// Walks the proxy's rows from top to bottom, reads the row index stored in column 0 and copies
// that row of rows_, so the CSV follows the user's current sort.
QList<QList<AnalysisCell>> TestAnalysisDialog::rowsAsShown() const
{
    QList<QList<AnalysisCell>> shown;
    const QAbstractItemModel *view = table_->model();
    for (int r = 0; r < view->rowCount(); ++r)
        shown.append(rows_[view->index(r, 0).data(kRowRole).toInt()]);
    return shown;
}

void TestAnalysisDialog::exportCsv()
{
    const std::optional<QString> file =
        desktop::chooseCsvToSave(this, QStringLiteral("Экспорт анализа тестов"), QStringLiteral("Анализ тестов"));
    // A cancelled file dialog exits here, and nothing is written.
    if (!file)
        return;
    platform::saveText(*file, analysisCsv(rowsAsShown()));
    desktop::showBox(this, desktop::MessageKind::Information,
                     QStringLiteral("Анализ записан в файл:\n%1").arg(QDir::toNativeSeparators(*file)));
}

// As wide as the columns and as tall as the rows need (at least the first
// size), within the screen; on a small or scaled screen the window shrinks to
// the screen rather than reach past it.
void TestAnalysisDialog::showEvent(QShowEvent *event)
{
    // sized_ is set only once a screen is known, so a first showing without one leaves the sizing
    // to the next showing.
    if (!sized_ && screen()) {
        sized_ = true;
        int columns = 0;
        for (int c = 0; c < table_->model()->columnCount(); ++c)
            columns += table_->columnWidth(c);
        const QMargins margins = layout()->contentsMargins();
        // The needed width is the sum of the column widths plus both table frames, room for a
        // vertical scroll bar and the layout's side margins.
        const int wide = columns + 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width()
                         + margins.left() + margins.right();
        // The summary, the chooser, the header and the buttons take about as much as kAroundRows.
        constexpr int kAroundRows = 200;
        // For example, 20 rows of 22 pixels need 200 + 440 = 640 pixels.
        const int tall = kAroundRows + table_->model()->rowCount() * table_->verticalHeader()->defaultSectionSize();
        const QSize area = screen()->availableGeometry().size();
        // max keeps the starting 1000 by 600 as a minimum, and min caps each side at the screen's
        // free area; a needed width of 1400 on a 1280-wide area gives 1280.
        resize(std::min(std::max(width(), wide), area.width()), std::min(std::max(height(), tall), area.height()));
        larendo::desktop::centreOnScreen(this);
    }
    QDialog::showEvent(event);
    // This runs on every showing, not only the first, after the base class has shown the window.
    larendo::desktop::fitOnScreen(this);
}

} // namespace larendo::shell
