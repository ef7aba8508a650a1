#pragma once
#include <QToolButton>

class QKeyEvent;

namespace larendo::desktop {

// A flat button with a picture beside its caption. It takes keyboard focus
// from Tab, shows it by a frame, and Space or Enter presses it.
class FlatButton : public QToolButton {
    Q_OBJECT
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace larendo::desktop
