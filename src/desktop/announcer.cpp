#include "announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace larendo::desktop {

namespace {

// A label is read when reached; a notification is spoken when it appears.
QAccessibleInterface *notificationOf(const QString &className, QObject *object)
{
    if (className == QLatin1String("larendo::desktop::Announcer") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent, Sight sight) : QLabel(parent), sight_(sight)
{
    static const bool installed = [] {
        QAccessible::installFactory(notificationOf);
        return true;
    }();
    Q_UNUSED(installed);
    setWordWrap(true);
    if (sight_ == Sight::Unseen)
        setFixedSize(0, 0);
    hide();
}

void Announcer::announce(const QString &text)
{
    hide();
    if (sight_ == Sight::Shown)
        setText(text);
    setAccessibleName(text);
    show(); // the bus reports it shown: a screen reader speaks a notification then
}

void Announcer::clear()
{
    hide();
    setText({});
    setAccessibleName({});
}

} // namespace larendo::desktop
