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
#include <QScreen>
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
constexpr int kNameWidth = 300; // at most: a longer name wraps, and is whole in its tool tip too

// Sorts the users' rows and keeps the means' row last in either order.
class PinnedLastRow : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    // A descending sort reverses the answer: where an order must hold either
    // way (the means last, ties by name), the opposite is said there.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const bool ascending = sortOrder() == Qt::AscendingOrder;
        const int last = sourceModel()->rowCount() - 1;
        const bool leftLast = left.row() == last;
        const bool rightLast = right.row() == last;
        if (leftLast || rightLast)
            return ascending ? rightLast && !leftLast : leftLast && !rightLast;
        if (QSortFilterProxyModel::lessThan(left, right))
            return true;
        if (QSortFilterProxyModel::lessThan(right, left))
            return false;
        // Tied: by name, so that rows read anew after a change keep their order.
        const int byName = QString::localeAwareCompare(nameOf(left).toCaseFolded(), nameOf(right).toCaseFolded());
        return ascending ? byName < 0 : byName > 0;
    }

private:
    QString nameOf(const QModelIndex &cell) const
    {
        return sourceModel()->index(cell.row(), 0).data(kSortRole).toString();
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
    resize(860, 560); // the first showing makes it as large as the screen allows
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(3);
    // The caption shares its line with the sorting: the height goes to the rows.
    auto *top = new QHBoxLayout;
    ui_.caption = new QLabel(this);
    ui_.caption->setObjectName(QStringLiteral("Caption"));
    ui_.caption->setFont(desktop::formFont("Times New Roman", 19, true));
    top->addWidget(ui_.caption);
    top->addSpacing(24);
    ui_.note = new QLabel(this);
    ui_.note->setObjectName(QStringLiteral("Note"));
    ui_.note->setWordWrap(true);
    ui_.note->hide(); // until the test log cannot be read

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
    // Rows as low as the text allows: a class of thirty in sight on a 768-pixel screen.
    const int rowHeight = ui_.table->fontMetrics().height() + 2;
    ui_.table->verticalHeader()->setMinimumSectionSize(rowHeight);
    ui_.table->verticalHeader()->setDefaultSectionSize(rowHeight);
    ui_.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_.table->setAlternatingRowColors(true);
    ui_.table->verticalHeader()->setVisible(false);
    ui_.table->horizontalHeader()->setStretchLastSection(true);
    ui_.table->horizontalHeader()->setSortIndicatorShown(true);
    ui_.table->setSortingEnabled(true);
    ui_.table->setTabKeyNavigation(false); // Tab goes on to the buttons; the arrows move among the cells
    ui_.table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ui_.table->setAccessibleName(QStringLiteral("Ведомость"));
    ui_.table->setWordWrap(true);
    // Long names and notes wrap anew as their columns change, and after a sort.
    connect(ui_.table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        if (column == 0 || column == model_->columnCount() - 1)
            fitRows();
    });
    connect(ui_.table->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { fitRows(); });
    // The names stay in sight while the tests scroll; the table under them
    // stays what the keyboard and a screen reader use.
    QTableView *names = ui_.table->frozenColumn();
    names->setObjectName(QStringLiteral("NameColumn"));
    names->setAccessibleName(QStringLiteral("Пользователи"));
    names->verticalHeader()->setMinimumSectionSize(rowHeight); // its rows level with the table's

    // Sorting from the keyboard: the header takes no focus.
    auto *sortLabel = new QLabel(QStringLiteral("&Сортировать по:"), this);
    ui_.sortColumn = new QComboBox(this);
    ui_.sortColumn->setObjectName(QStringLiteral("SortColumn"));
    sortLabel->setBuddy(ui_.sortColumn);
    ui_.descending = new QCheckBox(QStringLiteral("по &убыванию"), this);
    ui_.descending->setObjectName(QStringLiteral("Descending"));
    top->addWidget(sortLabel);
    top->addWidget(ui_.sortColumn);
    top->addWidget(ui_.descending);
    top->addStretch(1);
    layout->addLayout(top);
    layout->addWidget(ui_.note);
    layout->addWidget(ui_.table, 1);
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
// order, column widths and scroll, and the same student selected by name; when
// that student is gone (removed), the one now in that row, so the teacher goes
// on down the list. The removal's question defaults to Cancel for that reason.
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
    const int selectedRow = ui_.table->currentIndex().row();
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
        const int users = view->rowCount() - 1; // the means' row is last
        int row = -1;
        for (int r = 0; r < users && row < 0; ++r) {
            if (view->index(r, 0).data().toString() == *selected)
                row = r;
        }
        if (row < 0 && users > 0) // gone: the row that took its place, or the one above the last
            row = std::min(selectedRow, users - 1);
        if (row >= 0)
            ui_.table->setCurrentIndex(view->index(row, std::max(column, 0)));
    }
    ui_.table->verticalScrollBar()->setValue(scrolledDown);
    ui_.table->horizontalScrollBar()->setValue(scrolledAcross);
}

void GradeSheetDialog::showSheet(const GradeSheet &sheet)
{
    sheet_ = sheet;
    ui_.caption->setText(QStringLiteral("Ведомость: пользователей — %1").arg(sheet.rows.size()));
    ui_.note->setText(sheet.note);
    ui_.note->setVisible(!sheet.note.isEmpty());
    model_->clear();
    QStringList header{kNameCaption};
    for (const int test : sheet.tests)
        header.append(testCaption(test));
    header.append(kProblemCaption);
    model_->setHorizontalHeaderLabels(header);
    for (const GradeRow &row : sheet.rows) {
        QList<QStandardItem *> cells{item(row.name, row.name)};
        cells.back()->setToolTip(row.name); // whole also when its column is made narrower
        for (qsizetype i = 0; i < row.grades.size(); ++i) {
            const int grade = row.grades[i];
            const QString text = cellText(grade);
            cells.append(item(text, grade, Qt::AlignHCenter));
            // A screen reader says the grade with its test; a dash alone it would drop.
            cells.back()->setData(
                QStringLiteral("%1: %2").arg(header[i + 1], text == u"\u2014" ? QStringLiteral("нет оценки") : text),
                Qt::AccessibleTextRole);
        }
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
    ui_.table->setColumnWidth(0, std::min(ui_.table->columnWidth(0), kNameWidth));
    // The notes take the room the others leave (wrapping there), not the width of the longest.
    const int notes = model_->columnCount() - 1;
    ui_.table->setColumnWidth(notes, ui_.table->horizontalHeader()->sectionSizeHint(notes));
    fitRows();
}

// A name or a note longer than its column wraps in a taller row; the other rows keep one line.
void GradeSheetDialog::fitRows()
{
    const int notes = model_->columnCount() - 1;
    if (notes < 1)
        return;
    const QAbstractItemModel *view = ui_.table->model();
    const QFontMetrics metrics = ui_.table->fontMetrics();
    const auto overflows = [&](int row, int column) {
        constexpr int kTextMargins = 8; // the cell's own, both sides
        return metrics.horizontalAdvance(view->index(row, column).data().toString())
               > ui_.table->columnWidth(column) - kTextMargins;
    };
    const int height = ui_.table->verticalHeader()->defaultSectionSize();
    for (int r = 0; r < view->rowCount(); ++r) {
        if (overflows(r, 0) || overflows(r, notes))
            ui_.table->resizeRowToContents(r);
        else if (ui_.table->rowHeight(r) != height)
            ui_.table->setRowHeight(r, height); // a row sorted into a taller one's place
    }
}

// As wide as the names, the grades and the longest note, with the frame, the
// margins and a vertical scroll bar.
int GradeSheetDialog::neededWidth() const
{
    const int columns = model_->columnCount();
    int width = 0;
    for (int c = 0; c + 1 < columns; ++c)
        width += ui_.table->columnWidth(c);
    if (columns > 0) // the notes' column, stretched to the rest
        width += std::max(static_cast<const QAbstractItemView *>(ui_.table)->sizeHintForColumn(columns - 1),
                          ui_.table->horizontalHeader()->sectionSizeHint(columns - 1));
    const QMargins margins = layout()->contentsMargins();
    width += 2 * ui_.table->frameWidth() + ui_.table->verticalScrollBar()->sizeHint().width() + margins.left()
             + margins.right();
    return std::max(width, minimumSizeHint().width());
}

// The first time: the whole height of the screen, and the width the sheet
// needs (at least the first size); each time: on the screen.
void GradeSheetDialog::showEvent(QShowEvent *event)
{
    if (!sized_ && screen()) {
        sized_ = true;
        const QSize area = screen()->availableGeometry().size();
        resize(std::min(std::max(neededWidth(), width()), area.width()), area.height());
        desktop::centreOnScreen(this); // less the frame
    }
    QDialog::showEvent(event);
    desktop::fitOnScreen(this);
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
                          QStringLiteral("Удаление пользователя"), desktop::MessageAnswer::Cancel))
        return;
    reportOutcome(store_.removeUserAsTeacher(platform::toAnsi(*name), adminLogin_), *name);
}

} // namespace larendo::shell
