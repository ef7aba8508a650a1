#pragma once
// A view drawn in fixed places, as the forms placed its controls: it keeps
// their look and stands in the middle of a larger window, and it asks for the
// room its controls take, so that a smaller window scrolls it.
#include <QFrame>

namespace larendo::shell {

class FixedLayoutView : public QFrame {
public:
    // What its controls need, with a margin.
    QSize minimumSizeHint() const override;

protected:
    FixedLayoutView(const char *name, const QColor &color, QWidget *parent);
    // A control shown to one role only: it counts for the room the view needs while hidden too.
    void keepRoomFor(QWidget *control) { keptRoom_ = control; }
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *keptRoom_ = nullptr;
};

} // namespace larendo::shell
