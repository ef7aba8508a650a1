/*
 * Reports a left mouse press as clicked, after the edit has handled the press and placed its
 * cursor.
 */
#include "clickablelineedit.h"

#include <QMouseEvent>

namespace larendo::desktop {

void ClickableLineEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

} // namespace larendo::desktop
