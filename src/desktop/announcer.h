#pragma once
// A line that a screen reader speaks when it appears: an alert the
// accessibility bus reports as shown, whatever has the focus. For what the
// student must hear in the middle of a task (the last minute of a test),
// without a box that would take the keys away.
#include <QLabel>

namespace larendo::desktop {

class Announcer : public QLabel {
    Q_OBJECT
public:
    explicit Announcer(QWidget *parent = nullptr);
    // Shows text anew, so that it is spoken even when it is the same as before.
    void announce(const QString &text);
    void clear();
};

} // namespace larendo::desktop
