#pragma once
#include <QLineEdit>

class QMouseEvent;

namespace larendo::desktop {

// A one-line edit that reports a mouse click.
class ClickableLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

} // namespace larendo::desktop
