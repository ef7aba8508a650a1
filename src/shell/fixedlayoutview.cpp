/*
 * Centres a view's controls in a larger window without changing their drawn places, and asks for
 * the room they take. resizeEvent records each control's first position as its "drawnAt" property,
 * then moves it by a centring offset; minimumSizeHint measures from those recorded places, so
 * centring never grows the size it asks for.
 */
#include "fixedlayoutview.h"

#include "desktop/controls.h"

#include <QVariant>

#include <algorithm>

namespace larendo::shell {

namespace {

// Where the form drew a control: its place before the first centring moved it.
QPoint drawnAt(const QWidget *child)
{
    const QVariant drawn = child->property("drawnAt");
    return drawn.isValid() ? drawn.toPoint() : child->pos();
}

} // namespace

FixedLayoutView::FixedLayoutView(const char *name, const QColor &color, QWidget *parent) : QFrame(parent)
{
    larendo::desktop::setPanelLook(this, name, color);
}

QSize FixedLayoutView::minimumSizeHint() const
{
    QRect used;
    for (const QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // A hidden control counts only when it is the one kept room for.
        if (!child->isHidden() || child == keptRoom_)
            used |= QRect(drawnAt(child), child->size());
    }
    return QSize(std::max(used.right() + 16, 0), std::max(used.bottom() + 16, 0));
}

void FixedLayoutView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const QSize designed = minimumSizeHint();
    // E.g. width 1000 and designed width 416 give an x offset of 292; a smaller window gives 0, so
    // the view scrolls instead.
    const QPoint offset(std::max(0, (width() - designed.width()) / 2), std::max(0, (height() - designed.height()) / 2));
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Recorded once only, so repeated resizes never add offset to offset.
        if (!child->property("drawnAt").isValid())
            child->setProperty("drawnAt", child->pos());
        child->move(drawnAt(child) + offset);
    }
}

} // namespace larendo::shell
