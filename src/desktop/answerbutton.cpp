/*
 * Draws a radio button whose caption wraps beside a vertically centred indicator, and turns Enter,
 * Space and a left double-click into signals of their own. Every other key goes to the base radio
 * button.
 */
#include "answerbutton.h"

#include "look.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace larendo::desktop {

namespace {
// Pixels between the indicator's right edge and the start of the caption.
constexpr int kIndicatorGap = 6;
}

void AnswerButton::unmark()
{
    // With auto-exclusive on, the checked button of a group refuses to be unchecked, so
    // exclusivity is turned off only for the moment of clearing.
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
}

void AnswerButton::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Shift is not excluded, so Shift+Space still chooses; with Ctrl, Alt or Meta the key goes to
    // the base class as a shortcut.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // A repeat is swallowed without a signal, so a held key reports once; the return keeps the
        // base class from acting on Space as well.
        if (!event->isAutoRepeat()) {
            setChecked(true);
            Q_EMIT chosenByKey();
        }
        return;
    }
    QRadioButton::keyPressEvent(event);
}

void AnswerButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    QRadioButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT doubleClicked();
}

void AnswerButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The text is cleared so the style places and draws the indicator alone; the caption is drawn
    // below with word wrap, which the style would not do.
    option.text.clear();
    const QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    // The style's left edge and size are kept, but the indicator is centred on the whole height: a
    // 40-pixel button with a 16-pixel indicator puts its top at 12.
    option.rect = QRect(indicator.left(), (height() - indicator.height()) / 2, indicator.width(), indicator.height());
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, option);
    const QRect textRect = rect().adjusted(indicator.right() + kIndicatorGap, 0, 0, 0);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, caption);
    painter.end();
    if (hasFocus())
        drawFocusFrame(this);
}

// Any point of the button counts, so a click on a wrapped caption line also checks it.
bool AnswerButton::hitButton(const QPoint &pos) const { return rect().contains(pos); }

} // namespace larendo::desktop
