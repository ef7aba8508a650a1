#pragma once
// A line that a screen reader speaks when it appears, whatever has the focus:
// a notification the accessibility bus reports as shown (Orca speaks a
// notification when it is shown; an alert shown without a window of its own
// it passes over). For what the student must hear in the middle of a task
// (the last minute of a test, the next question where the focus stays put),
// without a box that would take the keys away.
#include <QLabel>

namespace larendo::desktop {

class Announcer : public QLabel {
    Q_OBJECT
public:
    // Shown: the line is drawn too. Unseen: only spoken, for what the window
    // already shows elsewhere; it takes no room and is placed by nobody.
    enum class Sight { Shown, Unseen };

    explicit Announcer(QWidget *parent = nullptr, Sight sight = Sight::Shown);
    // Shows text anew, so that it is spoken even when it is the same as before.
    void announce(const QString &text);
    void clear();

private:
    Sight sight_;
};

} // namespace larendo::desktop
