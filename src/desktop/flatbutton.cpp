/*
 * Makes a flat tool button that Return or Enter clicks once per press, and that draws a focus
 * frame over its normal painting while it has the focus.
 */
#include "flatbutton.h"

#include "look.h"

#include <QKeyEvent>

namespace larendo::desktop {

void FlatButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Auto-repeats are swallowed, so holding Enter gives a single click.
        if (!event->isAutoRepeat())
            click();
        return;
    }
    // Return or Enter with Ctrl, Alt or Meta, and every other key, get the tool button's own
    // handling.
    QToolButton::keyPressEvent(event);
}

void FlatButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (hasFocus())
        drawFocusFrame(this);
}

} // namespace larendo::desktop
