#include "gradesheetdialog.h"

#include "platform/clock.h"
#include "desktop/dialogs.h"
#include "desktop/controls.h"
#include "desktop/look.h"
#include "desktop/placement.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace larendo;

using namespace larendo::admin;

namespace {

constexpr int kSortRole = Qt::UserRole;

// Sorts the users' rows and keeps the means' row last in either order.
class PinnedLastRow : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const int last = sourceModel()->rowCount() - 1;
        const bool leftLast = left.row() == last;
        const bool rightLast = right.row() == last;
        if (leftLast || rightLast) // a descending sort reverses the answer: say the opposite there
            return sortOrder() == Qt::AscendingOrder ? rightLast && !leftLast : leftLast && !rightLast;
        return QSortFilterProxyModel::lessThan(left, right);
    }
};

QStandardItem *item(const QString &text, const QVariant &sortKey, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto *cell = new QStandardItem(text);
    cell->setData(sortKey, kSortRole);
    cell->setTextAlignment(alignment | Qt::AlignVCenter);
    cell->setEditable(false);
    return cell;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

GradeSheetDialog::GradeSheetDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("GradeSheet"));
    setWindowTitle(QStringLiteral("Ведомость"));
    setModal(true);
    resize(860, 560);
    auto *layout = new QVBoxLayout(this);
    ui_.caption = new QLabel(this);
    ui_.caption->setObjectName(QStringLiteral("Caption"));
    ui_.caption->setFont(desktop::formFont("Times New Roman", 21, true));
    layout->addWidget(ui_.caption);

    model_ = new QStandardItemModel(this);
    auto *proxy = new PinnedLastRow(this);
    proxy->setSourceModel(model_);
    proxy->setSortRole(kSortRole);
    proxy->setSortLocaleAware(true);
    proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    ui_.table = new QTableView(this);
    ui_.table->setObjectName(QStringLiteral("Table"));
    ui_.table->setModel(proxy);
    ui_.table->setFont(desktop::formFont("MS Sans Serif", 15));
    ui_.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_.table->setAlternatingRowColors(true);
    ui_.table->verticalHeader()->setVisible(false);
    ui_.table->horizontalHeader()->setStretchLastSection(true);
    ui_.table->horizontalHeader()->setSortIndicatorShown(true);
    ui_.table->setSortingEnabled(true);
    layout->addWidget(ui_.table, 1);

    auto *buttons = new QHBoxLayout;
    ui_.exportButton = button(this, "ExportButton", QStringLiteral("Экспорт…"));
    ui_.printButton = button(this, "PrintButton", QStringLiteral("Печать…"));
    ui_.closeButton = button(this, "CloseButton", QStringLiteral("Закрыть"));
    buttons->addWidget(ui_.exportButton);
    buttons->addWidget(ui_.printButton);
    buttons->addStretch(1);
    buttons->addWidget(ui_.closeButton);
    layout->addLayout(buttons);
    for (QPushButton *b : {ui_.exportButton, ui_.printButton, ui_.closeButton})
        b->setFont(desktop::formFont("MS Sans Serif", 16, true));
    desktop::onSignal(ui_.exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    desktop::onSignal(ui_.printButton, &QPushButton::clicked, this, [this] { print(); });
    desktop::onSignal(ui_.closeButton, &QPushButton::clicked, this, [this] { close(); });
}

void GradeSheetDialog::showSheet(const GradeSheet &sheet)
{
    sheet_ = sheet;
    ui_.caption->setText(QStringLiteral("Ведомость: пользователей — %1").arg(sheet.rows.size()));
    model_->clear();
    QStringList header{kNameCaption};
    for (const int test : sheet.tests)
        header.append(testCaption(test));
    header.append(kProblemCaption);
    model_->setHorizontalHeaderLabels(header);
    for (const GradeRow &row : sheet.rows) {
        QList<QStandardItem *> cells{item(row.name, row.name)};
        for (const int grade : row.grades)
            cells.append(item(cellText(grade), grade, Qt::AlignHCenter));
        cells.append(item(row.problem, row.problem));
        model_->appendRow(cells);
    }
    QList<QStandardItem *> means{item(kMeanCaption, QString())};
    for (const std::optional<double> &mean : sheet.means)
        means.append(item(meanText(mean), mean.value_or(0), Qt::AlignHCenter));
    means.append(item(QString(), QString()));
    for (QStandardItem *cell : means) {
        QFont bold = cell->font();
        bold.setBold(true);
        cell->setFont(bold);
    }
    model_->appendRow(means);
    ui_.table->sortByColumn(-1, Qt::AscendingOrder); // the list's own order until a column is chosen
    ui_.table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ui_.table->resizeColumnsToContents();
}

GradeSheet GradeSheetDialog::sheetAsShown() const
{
    GradeSheet shown = sheet_;
    shown.rows.clear();
    const QAbstractItemModel *view = ui_.table->model();
    for (int r = 0; r < view->rowCount(); ++r) {
        const int row = static_cast<const QSortFilterProxyModel *>(view)->mapToSource(view->index(r, 0)).row();
        if (row < sheet_.rows.size()) // the means' row is not a user's
            shown.rows.append(sheet_.rows[row]);
    }
    return shown;
}

void GradeSheetDialog::exportCsv()
{
    // The teacher's documents rather than the course folder, which a whole class may share.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString name = QStringLiteral("Ведомость %1.csv").arg(platform::now().date().toString(u"dd.MM.yyyy"));
    const std::optional<QString> file =
        desktop::chooseFile(this, {desktop::FileDialogKind::Save, QStringLiteral("Экспорт ведомости"),
                                    QDir(folder).filePath(name), QStringLiteral("Таблица CSV (*.csv);;Все файлы (*)")});
    if (!file)
        return;
    saveGradeSheetCsv(sheetAsShown(), *file);
    desktop::showBox(this, desktop::MessageKind::Information,
                      QStringLiteral("Ведомость записана в файл:\n%1").arg(QDir::toNativeSeparators(*file)));
}

void GradeSheetDialog::printTo(QPrinter &printer) const
{
    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("Times New Roman"), 11));
    document.setHtml(gradeSheetHtml(sheetAsShown(), platform::now()));
    document.print(&printer);
}

void GradeSheetDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Ведомость"));
    if (desktop::choosePrinter(this, printer))
        printTo(printer);
}
