#include "gradesheetdialog.h"

#include "access/usermanagement.h"
#include "access/userregistry.h"
#include "platform/codec.h"

#include "desktop/controls.h"
#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "desktop/placement.h"
#include "platform/clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

using namespace larendo;

using namespace larendo::admin;

namespace larendo::shell {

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

GradeSheetDialog::GradeSheetDialog(session::Store &store, QWidget *parent) : QDialog(parent), store_(store)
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
    ui_.table = new desktop::FrozenColumnTable(this);
    ui_.table->setObjectName(QStringLiteral("Table"));
    ui_.table->setModel(proxy);
    ui_.table->setFont(desktop::formFont("MS Sans Serif", 15));
    ui_.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_.table->setAlternatingRowColors(true);
    ui_.table->verticalHeader()->setVisible(false);
    ui_.table->horizontalHeader()->setStretchLastSection(true);
    ui_.table->horizontalHeader()->setSortIndicatorShown(true);
    ui_.table->setSortingEnabled(true);
    ui_.table->setTabKeyNavigation(false); // Tab goes on to the buttons; the arrows move among the cells
    ui_.table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui_.table->setAccessibleName(QStringLiteral("Ведомость"));
    layout->addWidget(ui_.table, 1);
    // The names stay in sight while the tests scroll; the table under them
    // stays what the keyboard and a screen reader use.
    QTableView *names = ui_.table->frozenColumn();
    names->setObjectName(QStringLiteral("NameColumn"));
    names->setAccessibleName(QStringLiteral("Пользователи"));

    // Sorting from the keyboard: the header takes no focus.
    auto *sorting = new QHBoxLayout;
    auto *sortLabel = new QLabel(QStringLiteral("&Сортировать по:"), this);
    ui_.sortColumn = new QComboBox(this);
    ui_.sortColumn->setObjectName(QStringLiteral("SortColumn"));
    sortLabel->setBuddy(ui_.sortColumn);
    ui_.descending = new QCheckBox(QStringLiteral("по &убыванию"), this);
    ui_.descending->setObjectName(QStringLiteral("Descending"));
    sorting->addWidget(sortLabel);
    sorting->addWidget(ui_.sortColumn);
    sorting->addWidget(ui_.descending);
    sorting->addStretch(1);
    layout->addLayout(sorting);
    const auto sortAsChosen = [this] {
        if (ui_.sortColumn->currentIndex() > 0)
            ui_.table->sortByColumn(ui_.sortColumn->currentIndex() - 1,
                                    ui_.descending->isChecked() ? Qt::DescendingOrder : Qt::AscendingOrder);
    };
    connect(ui_.sortColumn, &QComboBox::currentIndexChanged, this, sortAsChosen);
    connect(ui_.descending, &QCheckBox::toggled, this, sortAsChosen);

    auto *buttons = new QHBoxLayout;
    ui_.exportButton = button(this, "ExportButton", QStringLiteral("&Экспорт…"));
    ui_.printButton = button(this, "PrintButton", QStringLiteral("&Печать…"));
    ui_.closeButton = button(this, "CloseButton", QStringLiteral("&Закрыть"));
    ui_.resetPasswordButton = button(this, "ResetPasswordButton", QStringLiteral("Сбросить паро&ль…"));
    ui_.removeUserButton = button(this, "RemoveUserButton", QStringLiteral("Уд&алить…"));
    buttons->addWidget(ui_.exportButton);
    buttons->addWidget(ui_.printButton);
    buttons->addWidget(ui_.resetPasswordButton);
    buttons->addWidget(ui_.removeUserButton);
    buttons->addStretch(1);
    buttons->addWidget(ui_.closeButton);
    layout->addLayout(buttons);
    desktop::onSignal(ui_.resetPasswordButton, &QPushButton::clicked, this, [this] { resetPassword(); });
    desktop::onSignal(ui_.removeUserButton, &QPushButton::clicked, this, [this] { removeUser(); });
    for (QPushButton *b :
         {ui_.exportButton, ui_.printButton, ui_.resetPasswordButton, ui_.removeUserButton, ui_.closeButton})
        b->setFont(desktop::formFont("MS Sans Serif", 16, true));
    desktop::onSignal(ui_.exportButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    desktop::onSignal(ui_.printButton, &QPushButton::clicked, this, [this] { print(); });
    desktop::onSignal(ui_.closeButton, &QPushButton::clicked, this, [this] { close(); });
}

void GradeSheetDialog::showFor(const QList<int> &tests, const QByteArray &adminLogin, const QByteArray &testLogPath)
{
    const GradeSheet sheet = store_.gradeSheet(tests, testLogPath); // a sheet that cannot be read shows nothing
    adminLogin_ = adminLogin;
    testLogPath_ = testLogPath;
    showSheetInPlace(sheet); // opened again, as the teacher left it
    exec();
}

// The sheet read anew after a change, where the teacher left it: the same
// order, column widths and scroll, and the same student selected by name (none
// when that student is gone: a removal never hands the selection to another).
void GradeSheetDialog::showSheetInPlace(const GradeSheet &sheet)
{
    if (model_->columnCount() == 0) // never shown: the list's own order
        return showSheet(sheet);
    const QHeaderView *header = ui_.table->horizontalHeader();
    const int sortColumn = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    const int chosen = ui_.sortColumn->currentIndex();
    QList<int> widths;
    for (int c = 0; c < model_->columnCount(); ++c)
        widths << ui_.table->columnWidth(c);
    const std::optional<QString> selected = selectedUser();
    const int column = ui_.table->currentIndex().column();
    const int scrolledDown = ui_.table->verticalScrollBar()->value();
    const int scrolledAcross = ui_.table->horizontalScrollBar()->value();
    const QList<int> tests = sheet_.tests;

    showSheet(sheet);
    if (sheet.tests == tests) {
        for (int c = 0; c < widths.size() && c < model_->columnCount(); ++c)
            ui_.table->setColumnWidth(c, widths[c]);
    }
    {
        const QSignalBlocker quiet(ui_.sortColumn);
        ui_.sortColumn->setCurrentIndex(chosen);
    }
    if (sortColumn >= 0 && sortColumn < model_->columnCount())
        ui_.table->sortByColumn(sortColumn, order);
    ui_.table->clearSelection();
    ui_.table->setCurrentIndex({});
    if (selected) {
        const QAbstractItemModel *view = ui_.table->model();
        for (int r = 0; r < view->rowCount(); ++r) {
            if (view->index(r, 0).data().toString() == *selected) {
                ui_.table->setCurrentIndex(view->index(r, std::max(column, 0)));
                break;
            }
        }
    }
    ui_.table->verticalScrollBar()->setValue(scrolledDown);
    ui_.table->horizontalScrollBar()->setValue(scrolledAcross);
}

void GradeSheetDialog::showSheet(const GradeSheet &sheet)
{
    sheet_ = sheet;
    QString caption = QStringLiteral("Ведомость: пользователей — %1").arg(sheet.rows.size());
    if (!sheet.note.isEmpty())
        caption += u'\n' + sheet.note;
    ui_.caption->setText(caption);
    ui_.caption->setWordWrap(true);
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
        cells.back()->setToolTip(row.problem); // a long note is cut in the cell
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
    {
        const QSignalBlocker quiet(ui_.sortColumn);
        ui_.sortColumn->clear();
        ui_.sortColumn->addItem(QStringLiteral("порядку списка"));
        ui_.sortColumn->addItems(header);
    }
    ui_.table->resizeColumnsToContents();
    // A long name would push the tests out of sight; the frozen column keeps it in view.
    ui_.table->setColumnWidth(0, std::min(ui_.table->columnWidth(0), 260));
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
    const std::optional<QString> file =
        desktop::chooseCsvToSave(this, QStringLiteral("Экспорт ведомости"), QStringLiteral("Ведомость"));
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

// ---- managing the selected student

std::optional<QString> GradeSheetDialog::selectedUser() const
{
    const QModelIndex current = ui_.table->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    const int row = static_cast<const QSortFilterProxyModel *>(ui_.table->model())->mapToSource(current).row();
    if (row < 0 || row >= sheet_.rows.size())
        return std::nullopt; // the means' row
    return sheet_.rows[row].name;
}

bool GradeSheetDialog::reportOutcome(access::Management outcome, const QString &name)
{
    switch (outcome) {
    case access::Management::Done:
        showSheetInPlace(store_.gradeSheet(sheet_.tests, testLogPath_));
        return true;
    case access::Management::NotRegistered:
        desktop::showBox(this, desktop::MessageKind::Warning,
                         QStringLiteral("Пользователь «%1» уже не зарегистрирован.").arg(name));
        showSheetInPlace(store_.gradeSheet(sheet_.tests, testLogPath_));
        return false;
    case access::Management::AdminLogin:
        desktop::showBox(this, desktop::MessageKind::Warning,
                         QStringLiteral("«%1» — логин администратора: его пароль меняют в «Настройках администратора», "
                                        "удалить его нельзя.")
                             .arg(name));
        return false;
    case access::Management::EmptyPassword:
        desktop::showBox(this, desktop::MessageKind::Warning, QStringLiteral("Введите новый пароль."));
        return false;
    }
    return false;
}

void GradeSheetDialog::resetPassword()
{
    const std::optional<QString> name = selectedUser();
    if (!name) {
        desktop::showBox(this, desktop::MessageKind::Warning, QStringLiteral("Выберите пользователя в таблице."));
        return;
    }
    const std::optional<QString> password =
        desktop::askPassword(this, QStringLiteral("Сбросить пароль"),
                             QStringLiteral("Новый пароль пользователя «%1» (оценки сохранятся):").arg(*name));
    if (!password)
        return;
    if (access::checkNewUser(*name, *password).inPassword || !platform::isAnsiEncodable(*password)) {
        desktop::showBox(this, desktop::MessageKind::Warning,
                         QStringLiteral("Пароль содержит символ, который нельзя сохранить. Пароль не изменён."));
        return;
    }
    if (reportOutcome(store_.resetPassword(platform::toAnsi(*name), platform::toAnsi(*password), adminLogin_), *name))
        desktop::showBox(this, desktop::MessageKind::Information,
                         QStringLiteral("Пароль пользователя «%1» изменён.").arg(*name));
}

void GradeSheetDialog::removeUser()
{
    const std::optional<QString> name = selectedUser();
    if (!name) {
        desktop::showBox(this, desktop::MessageKind::Warning, QStringLiteral("Выберите пользователя в таблице."));
        return;
    }
    if (!desktop::confirm(this, QStringLiteral("Удалить пользователя «%1» и все его оценки?").arg(*name),
                          QStringLiteral("Удаление пользователя")))
        return;
    reportOutcome(store_.removeUserAsTeacher(platform::toAnsi(*name), adminLogin_), *name);
}

} // namespace larendo::shell
