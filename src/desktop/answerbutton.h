#pragma once
#include <QRadioButton>

class QKeyEvent;
class QMouseEvent;

namespace larendo::desktop {

// A radio button whose caption wraps and which reports a double-click
// anywhere on it, or Enter or Space while it has the focus (a key held down
// reports once); text() is the caption. A frame shows the focus.
class AnswerButton : public QRadioButton {
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;

    // Clears the mark, which an exclusive group otherwise keeps.
    void unmark();

Q_SIGNALS:
    void doubleClicked();
    void chosenByKey();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
};

} // namespace larendo::desktop
