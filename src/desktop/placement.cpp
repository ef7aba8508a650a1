#include "placement.h"

#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace larendo::desktop {

namespace {

// Title bar and borders of a window not yet shown, whose frame is still unknown.
constexpr QMargins kFrameAllowance(6, 32, 6, 6);

// The frame a window has, or an allowance for one while it is not yet shown.
QMargins frameOf(const QWidget *window)
{
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    return frame.isNull() ? kFrameAllowance : frame;
}

// Makes the window no larger than the area allows and puts its frame at topLeft,
// moved in where it would stand out, the title bar kept on screen first. A
// window that stands within the area stays where it is unless always is set.
void placeWithin(QWidget *window, const QRect &area, const QMargins &frame, QPoint topLeft, bool always)
{
    window->resize(window->size().boundedTo(area.size().shrunkBy(frame)).expandedTo(window->minimumSize()));
    QRect outer(topLeft, window->size().grownBy(frame));
    outer.moveRight(std::min(outer.right(), area.right()));
    outer.moveBottom(std::min(outer.bottom(), area.bottom()));
    outer.moveLeft(std::max(outer.left(), area.left()));
    outer.moveTop(std::max(outer.top(), area.top()));
    if (always || outer.topLeft() != topLeft)
        window->move(outer.topLeft());
}

} // namespace

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(window);
    window->resize(window->size().boundedTo(area.size().shrunkBy(frame)).expandedTo(window->minimumSize()));
    placeWithin(window, area, frame, area.center() - window->rect().center(), true);
}

void fitOnScreen(QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return;
    const QMargins frame = frameOf(window);
    const QPoint frameTopLeft = window->geometry().topLeft() - QPoint(frame.left(), frame.top());
    placeWithin(window, screen->availableGeometry(), frame, frameTopLeft, false);
}

} // namespace larendo::desktop
