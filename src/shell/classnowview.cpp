#include "classnowview.h"

#include "desktop/dialogs.h"
#include "desktop/look.h"
#include "session/store.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace larendo;

namespace larendo::shell {

namespace {

constexpr int kMinInterval = 500; // ms between two readings of the class

QTableView *table(QWidget *parent, const char *name, const QString &accessibleName, QStandardItemModel *model)
{
    auto *t = new QTableView(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setModel(model);
    t->setFont(desktop::formFont("MS Sans Serif", 15));
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setAlternatingRowColors(true);
    t->setTabKeyNavigation(false); // Tab goes on; the arrows move among the rows
    t->verticalHeader()->setVisible(false);
    // Columns as wide as their texts (fitted after every reading: ClassNowView::fitColumns), the last to the edge.
    t->horizontalHeader()->setStretchLastSection(true);
    t->setAccessibleName(accessibleName);
    return t;
}

QLabel *heading(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *label = new QLabel(text, parent);
    label->setFont(desktop::formFont("MS Sans Serif", 15, true));
    label->setBuddy(buddy);
    return label;
}

QStandardItem *cell(const QString &text)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

QString timeText(const std::optional<int> &seconds)
{
    if (!seconds)
        return QStringLiteral("без ограничения");
    return QStringLiteral("%1:%2").arg(*seconds / 60).arg(*seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

ClassNowView::ClassNowView(std::unique_ptr<session::ClassWatch> watch, QWidget *parent)
    : QDialog(parent), watch_(std::move(watch))
{
    setObjectName(QStringLiteral("ClassNow"));
    setWindowTitle(QStringLiteral("Класс сейчас"));
    resize(900, 600); // within a 1366×768 screen with its panel
    auto *layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("Summary"));
    summary_->setFont(desktop::formFont("Times New Roman", 18, true));
    summary_->setAccessibleName(QStringLiteral("Сводка"));
    summary_->setWordWrap(true);
    layout->addWidget(summary_);

    runsModel_ = new QStandardItemModel(0, 4, this);
    runsModel_->setHorizontalHeaderLabels(
        {QStringLiteral("Ученик"), QStringLiteral("Тест"), QStringLiteral("Вопрос"), QStringLiteral("Осталось")});
    runs_ = table(this, "Runs", QStringLiteral("Ученики в программе"), runsModel_);
    layout->addWidget(heading(this, QStringLiteral("&Ученики в программе:"), runs_));
    layout->addWidget(runs_, 3);

    finishedModel_ = new QStandardItemModel(0, 3, this);
    finishedModel_->setHorizontalHeaderLabels(
        {QStringLiteral("Ученик"), QStringLiteral("Тест"), QStringLiteral("Оценка")});
    finished_ = table(this, "Finished", QStringLiteral("Тесты, завершённые за последний час"), finishedModel_);
    layout->addWidget(heading(this, QStringLiteral("&Завершены за последний час:"), finished_));
    layout->addWidget(finished_, 2);

    auto *buttons = new QHBoxLayout;
    closeButton_ = new QPushButton(QStringLiteral("За&крыть"), this);
    closeButton_->setObjectName(QStringLiteral("CloseButton"));
    closeButton_->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);

    // A class answering at once changes many times a second: the view reads
    // the class at most twice a second, the last change always included.
    soon_ = new QTimer(this);
    soon_->setSingleShot(true);
    connect(soon_, &QTimer::timeout, this, [this] { desktop::guarded([this] { refresh(); }); });
    connect(watch_.get(), &session::ClassWatch::changed, this, [this] {
        if (!soon_->isActive())
            soon_->start(int(std::max<qint64>(0, kMinInterval - sinceRefresh_.elapsed())));
    });
    // While the server is away the last reading stays, marked as such.
    connect(watch_.get(), &session::ClassWatch::problem, this, [this](const QString &text) {
        if (!text.isEmpty())
            summary_->setText(text);
    });
    seconds_ = new QTimer(this);
    seconds_->setInterval(1000);
    connect(seconds_, &QTimer::timeout, this, &ClassNowView::countDown);
    seconds_->start();
    refresh();
}

ClassNowView::~ClassNowView() = default;

ClassNowView *ClassNowView::open(session::Store &store, QWidget *parent)
{
    std::unique_ptr<session::ClassWatch> watch = store.watchClass();
    if (!watch)
        return nullptr;
    auto *view = new ClassNowView(std::move(watch), parent);
    view->show();
    view->raise();
    view->activateWindow();
    return view;
}

void ClassNowView::refresh()
{
    soon_->stop();
    sinceRefresh_.start();
    now_ = watch_->now();
    showRuns();
    finishedModel_->setRowCount(0);
    for (const session::FinishedRun &run : now_.finished)
        finishedModel_->appendRow({cell(run.name), cell(run.test), cell(QString::number(run.grade))});
    fitColumns();
    summary_->setText(QStringLiteral("В программе: %1, проходят тест: %2. Обновлено в %3.")
                          .arg(now_.signedIn.size())
                          .arg(now_.open.size())
                          .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))));
}

// The header's own sizing by contents waits for a layout that a live table's
// quick changes keep putting off; the columns are fitted at once instead.
void ClassNowView::fitColumns()
{
    for (QTableView *t : {runs_, finished_}) {
        for (int column = 0; column + 1 < t->model()->columnCount(); ++column)
            t->resizeColumnToContents(column);
    }
}

// The signed-in students, each with the run they are in, if any.
void ClassNowView::showRuns()
{
    runsModel_->setRowCount(0);
    QStringList withoutRun = now_.signedIn;
    for (const session::OpenRun &run : now_.open) {
        withoutRun.removeAll(run.name);
        runsModel_->appendRow({cell(run.name), cell(run.test),
                               cell(QStringLiteral("%1 из %2").arg(run.question).arg(run.total)),
                               cell(timeText(run.secondsLeft))});
    }
    for (const QString &name : withoutRun)
        runsModel_->appendRow({cell(name), cell(QStringLiteral("—")), cell({}), cell({})});
}

// The server's clock decides; between its notifications the time left runs down here.
void ClassNowView::countDown()
{
    bool any = false;
    for (session::OpenRun &run : now_.open) {
        if (run.secondsLeft && *run.secondsLeft > 0) {
            run.secondsLeft = *run.secondsLeft - 1;
            any = true;
        }
    }
    if (!any)
        return;
    for (qsizetype row = 0; row < now_.open.size(); ++row)
        runsModel_->item(int(row), 3)->setText(timeText(now_.open[row].secondsLeft));
}

} // namespace larendo::shell
