/*
 * Makes screen readers hear a password field's typing as stars: an accessibility update handler
 * rebuilds the text insert, remove and update events of a QLineEdit whose echo mode is not Normal,
 * with one star per character, and passes every event on. Passing on goes to the handler that was
 * installed before, or to the platform bridge. tellPasswordsAsStars installs the handler once.
 */
#include "passwordecho.h"

#include <QAccessible>
#include <QLineEdit>
#include <QStyle>

namespace larendo::desktop {

namespace {

// The handler replaced at install; null when there was none.
QAccessible::UpdateHandler passedOn = nullptr;

void maskPasswords(QAccessibleEvent *event);

// The event goes where it would have gone without this handler: to the
// handler before it, or to the platform's bridge, which Qt reaches only while
// no handler is installed.
void passOn(QAccessibleEvent *event)
{
    if (passedOn) {
        passedOn(event);
        return;
    }
    // Removed first, or updateAccessibility would call maskPasswords again and recurse; put back
    // after, so later events still come here.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(maskPasswords);
}

const QLineEdit *passwordField(const QAccessibleEvent *event)
{
    const auto *edit = qobject_cast<const QLineEdit *>(event->object());
    return edit && edit->echoMode() != QLineEdit::Normal ? edit : nullptr;
}

// As many stars as characters; nothing where the field shows nothing.
QString stars(const QLineEdit *edit, const QString &text)
{
    // NoEcho shows nothing, so the reader is told of no text.
    if (edit->echoMode() == QLineEdit::NoEcho || text.isEmpty())
        return {};
    // The style's password character, so a field styled for the forms gives '*'; inserting "abc"
    // reports "***" at the same position.
    const QChar star(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
    return QString(text.size(), star);
}

void maskPasswords(QAccessibleEvent *event)
{
    const QLineEdit *edit = passwordField(event);
    if (!edit) {
        passOn(event);
        return;
    }
    QObject *field = event->object();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<const QAccessibleTextInsertEvent *>(event);
        QAccessibleTextInsertEvent masked(field, inserted->changePosition(), stars(edit, inserted->textInserted()));
        passOn(&masked);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<const QAccessibleTextRemoveEvent *>(event);
        QAccessibleTextRemoveEvent masked(field, removed->changePosition(), stars(edit, removed->textRemoved()));
        passOn(&masked);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto *updated = static_cast<const QAccessibleTextUpdateEvent *>(event);
        // Both the removed and the inserted parts are masked, and the change position is kept as
        // it was.
        QAccessibleTextUpdateEvent masked(field, updated->changePosition(), stars(edit, updated->textRemoved()),
                                          stars(edit, updated->textInserted()));
        passOn(&masked);
        return;
    }
    default:
        passOn(event);
        return;
    }
}

} // namespace

void tellPasswordsAsStars()
{
    // Runs once; a second install would return maskPasswords as the handler before it, and passOn
    // would then call itself.
    static const bool installed = [] {
        passedOn = QAccessible::installUpdateHandler(maskPasswords);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace larendo::desktop
