#include "announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace larendo::desktop {

namespace {

// A label is read when reached; an alert is spoken when it appears.
QAccessibleInterface *alertOf(const QString &className, QObject *object)
{
    if (className == QLatin1String("larendo::desktop::Announcer") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::AlertMessage);
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget *parent) : QLabel(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(alertOf);
        return true;
    }();
    Q_UNUSED(installed);
    setWordWrap(true);
    hide();
}

void Announcer::announce(const QString &text)
{
    hide();
    setText(text);
    setAccessibleName(text);
    show(); // the bus reports it shown: a screen reader speaks an alert then
}

void Announcer::clear()
{
    hide();
    setText({});
    setAccessibleName({});
}

} // namespace larendo::desktop
