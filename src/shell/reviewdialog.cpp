/*
 * Shows a modal list of review items under a caption, with the first entry current and the focus
 * on the list, and a default Close button that accepts the dialog. On showing, the window is
 * fitted to the screen.
 */
#include "reviewdialog.h"

#include "desktop/placement.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace larendo::shell {

ReviewDialog::ReviewDialog(const QString &caption, const QList<larendo::quiz::ReviewItem> &items, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Review"));
    setWindowTitle(QStringLiteral("Разбор ошибок"));
    setModal(true);
    resize(760, 520);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(caption, this);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Mistakes"));
    list_->setAccessibleName(caption);
    list_->setWordWrap(true);
    list_->setSpacing(4);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    heading->setBuddy(list_);
    for (const larendo::quiz::ReviewItem &item : items) {
        // Each entry is the heading with a full stop, the question and the chosen answer, one per
        // line, plus the correct answer only when the item carries one.
        QStringList lines{item.heading + u'.', item.question, item.chosen};
        if (!item.correct.isEmpty())
            lines << item.correct;
        auto *entry = new QListWidgetItem(lines.join(u'\n'), list_);
        // The screen reader gets the same lines joined by spaces, read as one run instead of
        // separate lines.
        entry->setData(Qt::AccessibleTextRole, lines.join(u' '));
    }
    layout->addWidget(list_, 1);
    closeButton_ = new QPushButton(QStringLiteral("&Закрыть"), this);
    closeButton_->setObjectName(QStringLiteral("CloseButton"));
    closeButton_->setDefault(true); // Enter closes from the list too
    layout->addWidget(closeButton_, 0, Qt::AlignRight);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    // An empty list has no row to select, yet it still takes the focus.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    list_->setFocus();
}

// On a small or scaled screen the window shrinks to the screen rather than reach past it.
void ReviewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    larendo::desktop::fitOnScreen(this);
}

} // namespace larendo::shell
